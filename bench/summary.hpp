#pragma once
// Benchmarks report their headline figures as "name value" lines; `make bench` gathers them.
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace bench {

inline void reportFigure(const std::string& name, double value) {
    std::printf("%s %.3f\n", name.c_str(), value);
    if (const char* path = std::getenv("PENLOOM_BENCH_SUMMARY")) {
        if (FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "%s %.3f\n", name.c_str(), value);
            std::fclose(f);
        }
    }
}

// The last run's figures, reported once at the end: the library calls a benchmark more than once.
inline std::map<std::string, double>& figures() {
    static std::map<std::string, double> f;
    return f;
}

inline double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The registered benchmarks run, then the figures they left in figures() reported.
inline void runAndReport(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& [name, ms] : figures()) reportFigure(name, ms);
    benchmark::Shutdown();
}

// A fresh folder under the temporary directory, made once per name for the whole run.
inline std::filesystem::path workFolder(const char* name) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

}  // namespace bench
