// What the server's command line tells the data services.
#pragma once

#include <string>

namespace ventrask {

struct ApiSettings {
  // The address people and programs reach the server at, as given by --public-url (for
  // example "https://ventrask.example.org/"); empty when not given.
  std::string publicUrl;
};

// The public address of the settings as a base ending in "/" (the listening address's default
// when none is given).
inline std::string publicBaseOf(const ApiSettings& settings) {
  std::string base = settings.publicUrl.empty() ? "http://127.0.0.1:8080/" : settings.publicUrl;
  if (!base.ends_with('/')) base += '/';
  return base;
}

}  // namespace ventrask
