// Our MD5 against OpenSSL's on 64 KiB buffers: log uploads and mail bodies are digested in
// pieces of about that size, and our digest should keep at least 0.8 of OpenSSL's throughput.
#include "QxCommon/md5.h"

#include <openssl/evp.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::vector<unsigned char> Buffer()
{
    std::vector<unsigned char> b(64 * 1024);
    unsigned x = 12345;
    for (auto& c : b) {
        x = x * 1103515245u + 12345u;
        c = static_cast<unsigned char>(x >> 16);
    }
    return b;
}

void BM_Md5Ours(benchmark::State& state)
{
    const auto buf = Buffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(TMD5::Digest(buf.data(), buf.size()));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(buf.size()));
}
BENCHMARK(BM_Md5Ours);

void BM_Md5OpenSsl(benchmark::State& state)
{
    const auto buf = Buffer();
    const EVP_MD* md5 = EVP_md5();
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    for (auto _ : state) {
        EVP_Digest(buf.data(), buf.size(), d, &n, md5, nullptr);
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(buf.size()));
}
BENCHMARK(BM_Md5OpenSsl);

} // namespace

BENCHMARK_MAIN();
