// Matching through fontconfig: a family, weight and slant to a face file, strictly (that very
// family) for the names the program uses and their metric twins, loosely for any other name.
// The catalogue's tables are filled while it loads, before any other thread can see it; after
// that only the memo of other names changes, under the lock, and fontconfig is called only
// there.
#include "display/font_catalogue.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cctype>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

namespace ventrask {
namespace {

std::atomic<int> configurations{0};

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The names the screens use, and the families each may resolve to, in order of preference.
const std::array<std::string, 3> kKnownNames = {"arial", "calibri", "ms sans serif"};
const std::array<std::vector<std::string>, 3> kKnownFamilies = {{
    {"Arial", "Liberation Sans"},
    {"Calibri", "Carlito"},
    {"Microsoft Sans Serif", "Liberation Sans", "DejaVu Sans", "Arial"},
}};
const std::vector<std::string> kConsoleFamilies = {"DejaVu Sans Mono", "Liberation Mono"};

int knownIndex(const std::string& lowered) {
  for (std::size_t i = 0; i < kKnownNames.size(); ++i)
    if (kKnownNames[i] == lowered) return static_cast<int>(i);
  return -1;
}

int styleIndex(bool bold, bool italic) {
  return (bold ? 1 : 0) + (italic ? 2 : 0);
}

bool hasFamily(FcPattern* p, const std::string& family) {
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &name) == FcResultMatch; ++i)
    if (lower(reinterpret_cast<const char*>(name)) == lower(family)) return true;
  return false;
}

// A face file's bytes, mapped read-only for the catalogue's life.
struct MappedFile {
  void* address = nullptr;
  std::size_t size = 0;
};

MappedFile mapFile(const std::string& path) {
  MappedFile m;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return m;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED) {
      m.address = p;
      m.size = static_cast<std::size_t>(st.st_size);
    }
  }
  ::close(fd);
  return m;
}

}  // namespace

struct FontCatalogue::Impl {
  FcConfig* fc = nullptr;
  std::map<std::string, MappedFile> files;  // by path
  std::deque<FaceFile> faces;               // every face file handed out; never moves
  std::array<std::array<const FaceFile*, 4>, 3> known{};
  const FaceFile* console = nullptr;

  mutable std::mutex mutex;  // guards fc, files, faces and others once the catalogue is shared
  mutable std::map<std::tuple<std::string, bool, bool>, const FaceFile*> others;

  ~Impl() {
    for (auto& [path, m] : files)
      if (m.address) ::munmap(m.address, m.size);
    if (fc) FcConfigDestroy(fc);
  }

  // fontconfig's best match for a family, weight and slant; with strict, only a face of that
  // very family counts.
  std::optional<FaceFile> match(const std::string& family, bool bold, bool italic,
                                bool strict) const {
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(fc, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* m = FcFontMatch(fc, pat, &result);
    FcPatternDestroy(pat);
    if (!m) return std::nullopt;
    std::optional<FaceFile> out;
    FcChar8* path = nullptr;
    if (FcPatternGetString(m, FC_FILE, 0, &path) == FcResultMatch &&
        (!strict || hasFamily(m, family))) {
      FaceFile f;
      f.path = reinterpret_cast<const char*>(path);
      FcPatternGetInteger(m, FC_INDEX, 0, &f.index);
      FcBool embolden = FcFalse;
      if (FcPatternGetBool(m, FC_EMBOLDEN, 0, &embolden) == FcResultMatch) f.embolden = embolden;
      FcMatrix* mx = nullptr;
      if (FcPatternGetMatrix(m, FC_MATRIX, 0, &mx) == FcResultMatch && mx) {
        f.matrix = {FT_Fixed(mx->xx * 0x10000), FT_Fixed(mx->xy * 0x10000),
                    FT_Fixed(mx->yx * 0x10000), FT_Fixed(mx->yy * 0x10000)};
        f.transform = mx->xx != 1 || mx->xy != 0 || mx->yx != 0 || mx->yy != 1;
      }
      out = f;
    }
    FcPatternDestroy(m);
    return out;
  }

  std::optional<FaceFile> matchFirst(const std::vector<std::string>& families, bool bold,
                                     bool italic) const {
    for (const auto& fam : families)
      if (auto f = match(fam, bold, italic, true)) return f;
    return std::nullopt;
  }

  // Keeps a matched face file for good, with its bytes mapped once per path.
  const FaceFile* keep(FaceFile f) {
    auto it = files.find(f.path);
    if (it == files.end()) it = files.emplace(f.path, mapFile(f.path)).first;
    f.bytes = static_cast<const unsigned char*>(it->second.address);
    f.size = it->second.size;
    faces.push_back(std::move(f));
    return &faces.back();
  }

  // A name the program does not use: its nearest match, else Arial's face.
  const FaceFile* resolveOther(const std::string& lowered, bool bold, bool italic) {
    std::optional<FaceFile> f;
    if (!lowered.empty()) f = match(lowered, bold, italic, false);
    if (f) return keep(std::move(*f));
    return known[0][styleIndex(bold, italic)];
  }

  // Fills the table of the names the program uses; Arial first, as the others fall back to it.
  void resolveKnown() {
    for (std::size_t n = 0; n < kKnownNames.size(); ++n)
      for (int s = 0; s < 4; ++s) {
        const bool bold = s & 1, italic = s & 2;
        std::optional<FaceFile> f = matchFirst(kKnownFamilies[n], bold, italic);
        if (!f) f = match(kKnownNames[n], bold, italic, false);
        known[n][s] = f ? keep(std::move(*f)) : n == 0 ? nullptr : known[0][s];
      }
    if (auto f = matchFirst(kConsoleFamilies, false, false)) console = keep(std::move(*f));
  }
};

FontCatalogue::FontCatalogue(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FontCatalogue::~FontCatalogue() = default;

std::shared_ptr<const FontCatalogue> FontCatalogue::load(const std::string& configFile,
                                                         std::string& error) {
  auto impl = std::make_unique<Impl>();
  configurations.fetch_add(1);
  if (configFile.empty()) {
    impl->fc = FcInitLoadConfigAndFonts();
  } else if ((impl->fc = FcConfigCreate()) != nullptr) {
    if (!FcConfigParseAndLoad(impl->fc, reinterpret_cast<const FcChar8*>(configFile.c_str()),
                              FcTrue) ||
        !FcConfigBuildFonts(impl->fc)) {
      FcConfigDestroy(impl->fc);
      impl->fc = nullptr;
    }
  }
  if (!impl->fc) {
    error = "ventrask: cannot load the fontconfig configuration";
    return nullptr;
  }
  if (!impl->matchFirst(kKnownFamilies[0], false, false)) {
    error = "ventrask: no font for \"arial\": install Arial or Liberation Sans (fonts-liberation2)";
    return nullptr;
  }
  if (!impl->matchFirst(kKnownFamilies[1], false, false)) {
    error =
        "ventrask: no font for \"calibri\": install Calibri or Carlito (fonts-crosextra-carlito)";
    return nullptr;
  }
  impl->resolveKnown();
  if (!impl->console) {
    error =
        "ventrask: no console font: install DejaVu Sans Mono (fonts-dejavu-core) or Liberation "
        "Mono (fonts-liberation2)";
    return nullptr;
  }
  for (const FaceFile* f : {impl->known[0][0], impl->known[1][0], impl->console})
    if (!f->bytes) {
      error = "ventrask: cannot read the font file " + f->path;
      return nullptr;
    }
  return std::shared_ptr<const FontCatalogue>(new FontCatalogue(std::move(impl)));
}

std::shared_ptr<const FontCatalogue> FontCatalogue::shared(std::string& error) {
  struct Loaded {
    std::shared_ptr<const FontCatalogue> catalogue;
    std::string error;
  };
  // A function-local static: the first caller loads it, concurrent callers wait for that.
  static const Loaded loaded = [] {
    Loaded l;
    l.catalogue = load("", l.error);
    return l;
  }();
  if (!loaded.catalogue) error = loaded.error;
  return loaded.catalogue;
}

int FontCatalogue::configurationsLoaded() {
  return configurations.load();
}

const FaceFile* FontCatalogue::resolve(const std::string& lowered, bool bold, bool italic) const {
  if (const int n = knownIndex(lowered); n >= 0) return impl_->known[n][styleIndex(bold, italic)];
  std::lock_guard lock(impl_->mutex);
  auto key = std::make_tuple(lowered, bold, italic);
  auto it = impl_->others.find(key);
  if (it == impl_->others.end())
    it = impl_->others.emplace(key, impl_->resolveOther(lowered, bold, italic)).first;
  return it->second;
}

const FaceFile& FontCatalogue::console() const {
  return *impl_->console;
}

}  // namespace ventrask
