// The page's files: embedded at build time (page_files.cpp is generated from page/ and the
// program's icon), served from memory.
#include "platform/server/page.h"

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

const PageFile* pageFile(std::string_view path) {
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
  for (const PageFile& f : files)
    if (f.path == path) return &f;
  return nullptr;
}

}  // namespace ventrask
