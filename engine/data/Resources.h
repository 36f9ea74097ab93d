#pragma once
// The resource store: assets loaded by path under the assets folder, without the
// extension ("Sounds/punch-1" finds assets/Sounds/punch-1.wav). Each asset type has a
// loader registered with the extensions it reads; loaded assets are cached by path
// and type for the life of the process. A missing or unreadable resource returns
// null and logs nothing: the caller logs what its own rules say.
#include <any>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

namespace engine {

// Text and data assets (.json, .txt).
struct TextAsset {
  std::string text;
};

class Resources {
 public:
  using RawLoader = std::function<std::shared_ptr<void>(const std::filesystem::path& file)>;

  // The folder that resource paths are relative to.
  static void SetRoot(std::filesystem::path root);
  static const std::filesystem::path& Root();

  // Registers how to read assets of type T from files with these extensions
  // (".wav"); a later registration for the same type replaces the earlier one.
  template <class T>
  static void RegisterLoader(std::vector<std::string> extensions,
                             std::function<std::shared_ptr<T>(const std::filesystem::path&)> load) {
    RegisterRaw(typeid(T), std::move(extensions),
                [load = std::move(load)](const std::filesystem::path& f) -> std::shared_ptr<void> { return load(f); });
  }

  // Null when there is no such file, no loader for T, or the loader failed.
  template <class T>
  static std::shared_ptr<const T> Load(const std::string& path) {
    return std::static_pointer_cast<const T>(LoadRaw(typeid(T), path));
  }

  // The text of a text or data asset; empty optional when missing.
  static std::optional<std::string> LoadText(const std::string& path);
  // The file a resource path resolves to for these extensions; empty when none exists.
  static std::filesystem::path Resolve(const std::string& path, const std::vector<std::string>& extensions);

  // Text provided in memory, ahead of the files (tests): seen by LoadText and by
  // Load<TextAsset>, and so by scene and template files.
  static void AddText(const std::string& path, std::string text);
  static void ClearCache();

 private:
  static void RegisterRaw(std::type_index type, std::vector<std::string> extensions, RawLoader load);
  static std::shared_ptr<const void> LoadRaw(std::type_index type, const std::string& path);
};

}  // namespace engine
