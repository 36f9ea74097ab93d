#pragma once
// A decoded picture: 8-bit RGBA rows, top row first.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace engine {

struct ImageData {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;

  // Null when the file is missing or not a PNG.
  static std::shared_ptr<ImageData> LoadPng(const std::filesystem::path& file);
};

}  // namespace engine
