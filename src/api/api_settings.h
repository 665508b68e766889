// What the server's command line tells the data services.
#pragma once

#include <string>

namespace ventrask {

struct ApiSettings {
  // The address people and programs reach the server at, as given by --public-url (for
  // example "https://ventrask.example.org/"); empty when not given.
  std::string publicUrl;
};

}  // namespace ventrask
