// The eight screens the main menu dispatches to. Each draws, waits, and returns to the menu
// with the panels it opened for the menu's view closed.
#pragma once

#include <vector>

#include "display/fonts.h"

namespace ventrask {

struct App;
class AboutText;

void aboutScreen(App& app);              // 1: src/screens/info/about_screen.cpp
void accessionLookupScreen(App& app);    // 2: src/screens/lookup/accession_search.cpp
void alleleSearchScreen(App& app);       // 3: src/screens/search/allele_search_screen.cpp
void alphabeticListScreen(App& app);     // 4: src/screens/lists/alphabetic_list_screen.cpp
void countryListScreen(App& app);        // 5: src/screens/search/country_list_screen.cpp
void alleleCatalogueScreen(App& app);    // 6: src/screens/lists/allele_catalogue_screen.cpp
void referenceListScreen(App& app);      // 7: src/screens/info/reference_list_screen.cpp
void acknowledgementsScreen(App& app);   // 8: src/screens/info/acknowledgements_screen.cpp

// Every font the screens, the menu and the title bars draw with, given the about text read.
std::vector<FontSpec> screenFonts(const AboutText& about);

}  // namespace ventrask
