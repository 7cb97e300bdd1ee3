// Decompressing gzip and zstd bytes in the tests, every member or frame of them (files joined
// end to end included), with the libraries themselves and with the command-line tools.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace test_support {

// The uncompressed bytes of every gzip member in `bytes`; fails the test on a damaged or cut
// stream.
inline std::string Gunzip(const std::string& bytes) {
  std::string out;
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  char buffer[64 * 1024];
  int result = Z_OK;
  while (true) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    result = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
    if (result == Z_STREAM_END) {
      if (z.avail_in == 0) break;
      inflateReset(&z);  // the next member
      continue;
    }
    if (result != Z_OK) break;
  }
  inflateEnd(&z);
  EXPECT_EQ(result, Z_STREAM_END) << "the gzip stream is damaged or cut short";
  return out;
}

// The uncompressed bytes of every zstd frame in `bytes`; fails the test on a damaged or cut
// stream.
inline std::string Unzstd(const std::string& bytes) {
  std::string out;
  ZSTD_DCtx* context = ZSTD_createDCtx();
  ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
  char buffer[64 * 1024];
  size_t result = 0;
  bool full = false;  // a full output buffer may leave decoded bytes inside the context
  do {
    ZSTD_outBuffer outBuffer{buffer, sizeof buffer, 0};
    result = ZSTD_decompressStream(context, &outBuffer, &in);
    if (ZSTD_isError(result)) {
      ADD_FAILURE() << "zstd: " << ZSTD_getErrorName(result);
      break;
    }
    out.append(buffer, outBuffer.pos);
    full = outBuffer.pos == outBuffer.size;
  } while (in.pos < in.size || (full && result != 0));
  ZSTD_freeDCtx(context);
  EXPECT_EQ(result, 0u) << "the zstd stream is cut short";
  EXPECT_FALSE(bytes.empty()) << "an empty file is no zstd stream";
  return out;
}

// Decompresses by the file name's ending (".gz" or ".zst").
inline std::string Decompress(const std::string& name, const std::string& bytes) {
  return name.ends_with(".zst") ? Unzstd(bytes) : Gunzip(bytes);
}

// The command-line tool's reading of a file (gzip -dc, zstd -dc); empty, with `found` false,
// when the tool is missing. Fails the test when the tool refuses the file.
inline std::string DecompressWithTool(const std::filesystem::path& file, bool& found) {
  const std::string tool = file.extension() == ".zst" ? "zstd" : "gzip";
  found = std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
  if (!found) return {};
  const std::filesystem::path out = file.string() + ".out";
  const std::string cmd =
      tool + " -dc '" + file.string() + "' >'" + out.string() + "' 2>'" + out.string() + ".err'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << tool << " refused " << file;
  std::string text;
  if (FILE* f = std::fopen(out.c_str(), "rb")) {
    char buffer[64 * 1024];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
  }
  std::filesystem::remove(out);
  std::filesystem::remove(out.string() + ".err");
  return text;
}

}  // namespace test_support
