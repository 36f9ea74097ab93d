/*
 * Turns a resource path without an extension into a shared asset, using loaders registered per
 * type. LoadRaw looks in the cache first, then in the in-memory texts when a TextAsset is wanted,
 * and then has Resolve find a file under the root for the loader to read. All of this works on one
 * shared Store, with no locking. Text and PNG loaders register themselves during static
 * initialization, along with a reset hook that empties the cache.
 */
#include "engine/data/Resources.h"

#include <fstream>
#include <sstream>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include "engine/core/Engine.h"
#include "engine/data/ImageData.h"

namespace engine {
namespace {

struct LoaderEntry {
  std::vector<std::string> extensions;
  Resources::RawLoader load;
};

struct Store {
  std::filesystem::path root = KA_ASSETS_DIR;
  std::map<std::type_index, LoaderEntry> loaders;
  // Keyed by type as well as path, so one path can hold a TextAsset and an ImageData side by side.
  // Clearing drops the store's reference; an asset a caller still holds stays alive.
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache;
  std::map<std::string, std::string> texts;  // in-memory content by resource path
};

// A function-local static is built on first use, so loaders can register during static
// initialization whatever order the source files start in.
Store& S() {
  static Store store;
  return store;
}

std::optional<std::string> ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  // An empty file passes this check and yields an empty string; nullopt means it could not be
  // opened or read.
  if (in.bad()) return std::nullopt;
  return s.str();
}

// Text assets and images are readable without anyone registering them.
const bool kBuiltIns = [] {
  Resources::RegisterLoader<TextAsset>({".json", ".txt"}, [](const std::filesystem::path& f) -> std::shared_ptr<TextAsset> {
    auto text = ReadFile(f);
    if (!text) return nullptr;
    return std::make_shared<TextAsset>(TextAsset{std::move(*text)});
  });
  Resources::RegisterLoader<ImageData>({".png"}, [](const std::filesystem::path& f) { return ImageData::LoadPng(f); });
  // A cache that outlived its engine would hand the next one stale content.
  Engine::AddStaticReset([] { Resources::ClearCache(); });
  return true;
}();

}  // namespace

void Resources::SetRoot(std::filesystem::path root) {
  S().root = std::move(root);
  S().cache.clear();
}

const std::filesystem::path& Resources::Root() { return S().root; }

void Resources::RegisterRaw(std::type_index type, std::vector<std::string> extensions, RawLoader load) {
  S().loaders[type] = LoaderEntry{std::move(extensions), std::move(load)};
}

std::filesystem::path Resources::Resolve(const std::string& path, const std::vector<std::string>& extensions) {
  // Resource paths never leave the assets folder.
  if (path.empty() || path.find("..") != std::string::npos || path.front() == '/') return {};
  for (const auto& ext : extensions) {
    std::filesystem::path file = S().root / (path + ext);
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) return file;
  }
  return {};
}

std::optional<std::string> Resources::LoadText(const std::string& path) {
  auto asset = Load<TextAsset>(path);
  if (!asset) return std::nullopt;
  return asset->text;
}

void Resources::AddText(const std::string& path, std::string text) {
  S().texts[path] = std::move(text);
  // Whatever was built from the old content must be built again.
  for (auto it = S().cache.begin(); it != S().cache.end();)
    it = it->first.second == path ? S().cache.erase(it) : std::next(it);
}

void Resources::ClearCache() {
  S().cache.clear();
  S().texts.clear();
}

std::shared_ptr<const void> Resources::LoadRaw(std::type_index type, const std::string& path) {
  Store& s = S();
  auto key = std::make_pair(type, path);
  if (auto hit = s.cache.find(key); hit != s.cache.end()) return hit->second;
  auto loader = s.loaders.find(type);
  if (loader == s.loaders.end()) return nullptr;

  // In-memory content is text only; it is seen through TextAsset and LoadText.
  if (type == std::type_index(typeid(TextAsset)))
    if (auto text = s.texts.find(path); text != s.texts.end()) return std::make_shared<TextAsset>(TextAsset{text->second});
  std::filesystem::path file = Resolve(path, loader->second.extensions);
  if (file.empty()) return nullptr;
  std::shared_ptr<void> asset = loader->second.load(file);
  if (!asset) return nullptr;
  // Failed loads return before this point, so a file that appears later is found on the next call.
  s.cache[key] = asset;
  return asset;
}

std::shared_ptr<ImageData> ImageData::LoadPng(const std::filesystem::path& file) {
  int w = 0, h = 0, n = 0;
  unsigned char* pixels = stbi_load(file.string().c_str(), &w, &h, &n, 4);
  if (pixels == nullptr) return nullptr;
  auto image = std::make_shared<ImageData>();
  image->width = w;
  image->height = h;
  // The cast makes the product size_t rather than int. Four channels were requested, so a 2x3
  // image copies 24 bytes.
  image->rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
  stbi_image_free(pixels);
  return image;
}

}  // namespace engine
