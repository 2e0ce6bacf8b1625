// Helpers for the imaging tests: a scratch folder per test, PNG files of any kind written with
// libpng directly (so the reader is tested against files it did not write), and pixel patterns.
#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "gdi/surface.h"

namespace morvelle_test {

// A fresh folder, removed with everything in it when the test ends.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "morvelle-imaging-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }
    const std::filesystem::path& path() const { return m_path; }

    // The names of everything in the folder, to see that nothing was left behind.
    std::set<std::string> names() const {
        std::set<std::string> result;
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            result.insert(entry.path().filename().string());
        return result;
    }

  private:
    std::filesystem::path m_path;
};

// What goes into a PNG written by write_raw_png: the IHDR fields, rows of packed samples as the
// PNG format stores them, and the PLTE, tRNS and tEXt contents where wanted.
struct RawPng {
    int width = 0;
    int height = 0;
    int colour_type = PNG_COLOR_TYPE_RGB;
    int bit_depth = 8;
    bool interlaced = false;
    std::vector<std::vector<uint8_t>> rows;
    std::vector<png_color> palette;
    std::vector<uint8_t> palette_alpha;
    std::string comment;  // a tEXt chunk before the image data, where not empty
};

// Writes `png` with libpng's own row API; libpng aborts the test run on a writing error.
inline void write_raw_png(const std::filesystem::path& path, const RawPng& png) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(writer);
    png_init_io(writer, file);
    png_set_IHDR(writer, info, static_cast<png_uint_32>(png.width),
                 static_cast<png_uint_32>(png.height), png.bit_depth, png.colour_type,
                 png.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!png.palette.empty())
        png_set_PLTE(writer, info, png.palette.data(), static_cast<int>(png.palette.size()));
    if (!png.palette_alpha.empty())
        png_set_tRNS(writer, info, png.palette_alpha.data(),
                     static_cast<int>(png.palette_alpha.size()), nullptr);
    png_text text{};
    if (!png.comment.empty()) {
        text.compression = PNG_TEXT_COMPRESSION_NONE;
        text.key = const_cast<png_charp>("Comment");
        text.text = const_cast<png_charp>(png.comment.c_str());
        png_set_text(writer, info, &text, 1);
    }
    png_write_info(writer, info);
    std::vector<png_bytep> pointers;
    for (const auto& row : png.rows) pointers.push_back(const_cast<png_bytep>(row.data()));
    png_write_image(writer, pointers.data());
    png_write_end(writer, nullptr);
    png_destroy_write_struct(&writer, &info);
    std::fclose(file);
}

// An 8-bit RGB file of width x height whose pixels are `colour(x, y)`.
template <typename Colour>
void write_rgb_png(const std::filesystem::path& path, int width, int height, Colour colour) {
    RawPng png{width, height};
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < width; ++x) {
            const win16::detail::Pixel p = colour(x, y);
            row.push_back(static_cast<uint8_t>(p >> 16));
            row.push_back(static_cast<uint8_t>(p >> 8));
            row.push_back(static_cast<uint8_t>(p));
        }
        png.rows.push_back(std::move(row));
    }
    write_raw_png(path, png);
}

// A surface whose every pixel differs from its neighbours and uses all three channels.
inline win16::detail::Surface patterned_surface(int width, int height) {
    win16::detail::Surface s(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            s.set_pixel(x, y, (static_cast<uint32_t>(x * 37 + y * 11) * 2654435761u) >> 8);
    return s;
}

inline unsigned mode_of(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

}  // namespace morvelle_test
