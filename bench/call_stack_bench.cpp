// The interpreter's calls and returns: a page calling itself N deep and coming back, through the
// access controller the @Call and @Return commands use, at 1,000, 10,000 and 100,000 deep.
// The figure "per_call" is the time of one call and its return; it stays the same at every depth
// when a call costs the same however deep the stack already is.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/cp932.h"
#include "player/Za_ctrl.h"

namespace {

void BM_NestedCallsAndReturns(benchmark::State& state) {
    const auto depth = static_cast<int>(state.range(0));
    player::TZorbelAccessControl access;
    const std::string book = plat::J("スタートブック");
    const std::string page = plat::J("自分を呼ぶページ");
    access.Move(book, page);
    for (auto _ : state) {
        for (int i = 0; i < depth; ++i) {
            access.CommandIndex = 3;
            access.Call(book, page);
        }
        for (int i = 0; i < depth; ++i)
            if (!access.Return()) state.SkipWithError("the stack ran out before its calls");
        if (access.Stack->Count() != 0) state.SkipWithError("the stack kept lines after every return");
    }
    state.counters["per_call"] =
        benchmark::Counter(static_cast<double>(depth), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_NestedCallsAndReturns)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
