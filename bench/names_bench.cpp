// The player's hot paths beside the plain C++ doing the same work: comparing names without
// regard to ASCII case against std::string ==, looking a variable up among 200 name=value
// lines against a scan with ==, and creating pictures against plain pixel vectors.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/list_helpers.h"
#include "core/var_ctrl.h"
#include "core/vek_grf.h"
#include "platform/cp932.h"
#include "platform/strings.h"

namespace {

constexpr int kNames = 200;

std::string Numbered(const std::string& stem, int i) {
    std::string digits = std::to_string(1000 + i).substr(1);
    return stem + digits;
}

// Names as works use them: half ASCII, half Japanese, alike up to their last digits so that
// every comparison reads most of the name.
const std::vector<std::string>& VariableNames() {
    static const std::vector<std::string> names = [] {
        const std::string japanese = plat::J("フラグ");
        std::vector<std::string> out;
        for (int i = 0; i < kNames; ++i) out.push_back(Numbered(i % 2 ? japanese : std::string("flag_"), i));
        return out;
    }();
    return names;
}

// Pairs of names a lookup compares: equal ones and ones that differ in their last byte.
std::vector<std::pair<std::string, std::string>> NamePairs() {
    const std::vector<std::string> typical = {
        "valuevar.info", "image/bg01.png", "BGM_Title", plat::J("@乱数"), plat::J("主人公の名前"),
        plat::J("フラグ012"), "sound\\se_door.wav", "_system",
    };
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& name : typical) {
        pairs.emplace_back(name, name);
        std::string last = name;
        last.back() = static_cast<char>(last.back() ^ 1);
        pairs.emplace_back(name, last);
    }
    return pairs;
}

void BM_SameText_Names(benchmark::State& state) {
    const auto pairs = NamePairs();
    for (auto _ : state)
        for (const auto& [a, b] : pairs) benchmark::DoNotOptimize(plat::SameText(a, b));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pairs.size()));
}
BENCHMARK(BM_SameText_Names);

void BM_StringEqual_Names(benchmark::State& state) {
    const auto pairs = NamePairs();
    for (auto _ : state)
        for (const auto& [a, b] : pairs) benchmark::DoNotOptimize(a == b);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pairs.size()));
}
BENCHMARK(BM_StringEqual_Names);

plat::TStringList VariableList() {
    plat::TStringList list;
    for (int i = 0; i < kNames; ++i) list.Add(VariableNames()[static_cast<size_t>(i)] + "=" + std::to_string(i));
    return list;
}

// Lookups spread over the list, so on average half of it is read.
std::vector<std::string> Wanted() {
    std::vector<std::string> wanted;
    for (int i = 0; i < kNames; i += 7) wanted.push_back(VariableNames()[static_cast<size_t>(i)]);
    return wanted;
}

void BM_GetListInteger_200(benchmark::State& state) {
    const plat::TStringList list = VariableList();
    const auto wanted = Wanted();
    for (auto _ : state)
        for (const std::string& name : wanted) benchmark::DoNotOptimize(core::GetListInteger(list, name, 0));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(wanted.size()));
}
BENCHMARK(BM_GetListInteger_200);

void BM_VariableGetValue_200(benchmark::State& state) {
    core::TVariableCtrl vars;
    vars.ValueList->Assign(VariableList());
    const auto wanted = Wanted();
    for (auto _ : state)
        for (const std::string& name : wanted) benchmark::DoNotOptimize(vars.Get_Value(name));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(wanted.size()));
}
BENCHMARK(BM_VariableGetValue_200);

// The same lookup with case-sensitive == on the name before "=", and the value parsed in place.
void BM_PlainScanEqual_200(benchmark::State& state) {
    const plat::TStringList list = VariableList();
    const auto wanted = Wanted();
    for (auto _ : state) {
        for (const std::string& name : wanted) {
            int32_t value = 0;
            for (const std::string& line : list.Lines()) {
                const std::string_view view(line);
                const size_t eq = view.find('=');
                if (view.substr(0, eq) == name) {
                    plat::TryStrToInt(view.substr(eq + 1), value);
                    break;
                }
            }
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(wanted.size()));
}
BENCHMARK(BM_PlainScanEqual_200);

constexpr int kPictures = 1000;
constexpr int kSide = 64;

void BM_Create1000Pictures_64x64(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::unique_ptr<core::TVekGraphic>> pictures;
        pictures.reserve(kPictures);
        for (int i = 0; i < kPictures; ++i) {
            auto picture = std::make_unique<core::TVekGraphic>();
            picture->SetSize(kSide, kSide);
            pictures.push_back(std::move(picture));
        }
        benchmark::DoNotOptimize(pictures.data());
    }
    state.SetItemsProcessed(state.iterations() * kPictures);
    state.counters["picture_object_bytes"] = sizeof(core::TVekGraphic);
}
BENCHMARK(BM_Create1000Pictures_64x64)->Unit(benchmark::kMicrosecond);

// Every pixel white, as a new picture is.
void BM_Create1000PixelVectors_64x64(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::vector<uint32_t>> pictures;
        pictures.reserve(kPictures);
        for (int i = 0; i < kPictures; ++i) pictures.emplace_back(size_t{kSide} * kSide, 0x00FFFFFFu);
        benchmark::DoNotOptimize(pictures.data());
    }
    state.SetItemsProcessed(state.iterations() * kPictures);
}
BENCHMARK(BM_Create1000PixelVectors_64x64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
