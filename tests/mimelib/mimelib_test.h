// Streams over test bytes for the library's stream functions.
#pragma once

#include <cstdio>
#include <string>

namespace mimetest {

// A temporary stream holding bytes, positioned at its start.
inline FILE *stream_of(const std::string &bytes) {
    FILE *f = tmpfile();
    fwrite(bytes.data(), 1, bytes.size(), f);
    rewind(f);
    return f;
}

// Everything written to f so far.
inline std::string contents(FILE *f) {
    fflush(f);
    long here = ftell(f);
    rewind(f);
    std::string s(static_cast<size_t>(here), '\0');
    size_t got = fread(s.data(), 1, s.size(), f);
    s.resize(got);
    fseek(f, here, SEEK_SET);
    return s;
}

}  // namespace mimetest
