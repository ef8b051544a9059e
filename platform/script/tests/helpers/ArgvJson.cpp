// Writes its arguments as a JSON array of strings to the file named by ARGV_JSON_OUT; waits
// ARGV_JSON_SLEEP_MS milliseconds first when set; exits with ARGV_JSON_EXIT (default 0).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    if (const char* ms = std::getenv("ARGV_JSON_SLEEP_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(ms)));
    std::string json = "[";
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            json += ",";
        json += "\"";
        for (const char* p = argv[i]; *p; ++p) {
            if (*p == '"' || *p == '\\')
                json += '\\';
            json += *p;
        }
        json += "\"";
    }
    json += "]";
    if (const char* out = std::getenv("ARGV_JSON_OUT")) {
        if (FILE* f = std::fopen(out, "w")) {
            std::fputs(json.c_str(), f);
            std::fclose(f);
        }
    }
    const char* code = std::getenv("ARGV_JSON_EXIT");
    return code ? std::atoi(code) : 0;
}
