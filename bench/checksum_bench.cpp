// The archive checksum a word at a time against its byte-at-a-time definition, on blocks the
// size the package tools hand it (a record's few bytes up to a 1 MiB copy block).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/archive/sfileex.h"

namespace {

uint32_t ByteChecksum(uint32_t sum, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        sum = (sum << 1) | (sum >> 31);
        sum ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(p[i])));
    }
    return sum;
}

std::vector<uint8_t> Data(size_t n) {
    std::mt19937 gen(7);
    std::vector<uint8_t> data(n);
    for (uint8_t& b : data) b = static_cast<uint8_t>(gen());
    return data;
}

void BM_ChecksumWords(benchmark::State& state) {
    const std::vector<uint8_t> data = Data(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(core::SFileEx_Checksum(0, data.data(), data.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_ChecksumBytes(benchmark::State& state) {
    const std::vector<uint8_t> data = Data(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ByteChecksum(0, data.data(), data.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(BM_ChecksumWords)->Arg(27)->Arg(2048)->Arg(1 << 20);
BENCHMARK(BM_ChecksumBytes)->Arg(27)->Arg(2048)->Arg(1 << 20);

BENCHMARK_MAIN();
