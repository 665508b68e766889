// The page's files: embedded at build time (page_files.cpp is generated from page/ and the
// program's icon), served from memory. Their gzip forms are compressed once, at the first
// request for any of them (a few milliseconds), and kept with the plain ones.
#include "platform/server/page.h"

#include <iterator>
#include <vector>

#include "api/gzip_body.h"

namespace ventrask {

namespace page_data {
extern const std::string_view kIndexHtml;
extern const std::string_view kAppJs;
extern const std::string_view kCompositorJs;
extern const std::string_view kTextLayerJs;
extern const std::string_view kStyleCss;
extern const std::string_view kFavicon;
extern const std::string_view kTypingJs;
extern const std::string_view kSessionLinkJs;
extern const std::string_view kControlsJs;
}  // namespace page_data

namespace {

struct Files {
  const PageFile* begin;
  const PageFile* end;
};

Files files() {
  static const PageFile files[] = {
      {"/", "text/html; charset=utf-8", page_data::kIndexHtml},
      {"/app.js", "text/javascript; charset=utf-8", page_data::kAppJs},
      {"/compositor.js", "text/javascript; charset=utf-8", page_data::kCompositorJs},
      {"/text_layer.js", "text/javascript; charset=utf-8", page_data::kTextLayerJs},
      {"/style.css", "text/css; charset=utf-8", page_data::kStyleCss},
      {"/typing.js", "text/javascript; charset=utf-8", page_data::kTypingJs},
      {"/session_link.js", "text/javascript; charset=utf-8", page_data::kSessionLinkJs},
      {"/controls.js", "text/javascript; charset=utf-8", page_data::kControlsJs},
      {"/favicon.svg", "image/svg+xml", page_data::kFavicon},
  };
  return {std::begin(files), std::end(files)};
}

}  // namespace

const PageFile* pageFile(std::string_view path) {
  for (const PageFile* f = files().begin; f != files().end; ++f)
    if (f->path == path) return f;
  return nullptr;
}

const PageBodies& pageBodies(const PageFile& file) {
  // Made under the static's own lock, once, whichever thread asks first.
  static const std::vector<PageBodies> bodies = [] {
    std::vector<PageBodies> made;
    for (const PageFile* f = files().begin; f != files().end; ++f) {
      PageBodies b{std::make_shared<const std::string>(f->body), nullptr};
      if (auto gz = http::gzipped(f->body, 9); gz && gz->size() < f->body.size())
        b.gzip = std::make_shared<const std::string>(std::move(*gz));
      made.push_back(std::move(b));
    }
    return made;
  }();
  return bodies[static_cast<std::size_t>(&file - files().begin)];
}

}  // namespace ventrask
