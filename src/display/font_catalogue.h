// The process's fonts: one fontconfig configuration and the face files the program's face
// names resolve to, loaded once and then only read, so every session in every thread shares
// them. The names the screens use ("arial", "calibri", "MS Sans Serif", each in four weights
// and slants) and the console face are resolved when the catalogue loads and read without a
// lock; any other name goes to fontconfig under the catalogue's one lock the first time it is
// asked for. Face files are mapped once; sessions open their own FreeType faces over the bytes.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>
#include <memory>
#include <string>

namespace ventrask {

// A face file as fontconfig matched it, with the synthesis fontconfig asks for.
struct FaceFile {
  std::string path;
  int index = 0;
  bool embolden = false;
  bool transform = false;
  FT_Matrix matrix{0x10000, 0, 0, 0x10000};
  // The file's bytes, owned by the catalogue and read-only.
  const unsigned char* bytes = nullptr;
  std::size_t size = 0;
};

class FontCatalogue {
 public:
  // The process's one catalogue, loaded by the first caller (whichever thread) and shared by
  // all after; if it could not load, null and every caller gets the same one-line error.
  static std::shared_ptr<const FontCatalogue> shared(std::string& error);
  // A catalogue of its own from the fontconfig configuration file given (empty: the system's
  // default); null with a one-line error naming the missing face when a needed face is absent.
  static std::shared_ptr<const FontCatalogue> load(const std::string& configFile,
                                                   std::string& error);
  // How many fontconfig configurations this process has loaded.
  static int configurationsLoaded();

  ~FontCatalogue();
  FontCatalogue(const FontCatalogue&) = delete;
  FontCatalogue& operator=(const FontCatalogue&) = delete;

  // The face file for a lower-cased face name, weight and slant: the name's own family or its
  // metric twin, else fontconfig's nearest match for the name, else Arial's; null if none.
  const FaceFile* resolve(const std::string& lowered, bool bold, bool italic) const;
  // The monospace face the console characters come from.
  const FaceFile& console() const;

  struct Impl;

 private:
  explicit FontCatalogue(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace ventrask
