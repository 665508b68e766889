// What one visit of the accession lookup shares between its screens: the typed search text,
// the column group of the hit-list entry drawn last, the step each screen leads to, and the
// fixed places of the search panel. The screens return a step instead of calling each other,
// so going round the lookup any number of times never deepens the call stack.
#pragma once

#include <string>
#include <string_view>

#include "display/geometry.h"

namespace ventrask {

struct App;

enum class LookupStep { SearchScreen, HitList, MainMenu };

struct LookupSession {
  std::string searchText;  // without the final Enter
  int lastDrawnGroup = 1;
};

inline constexpr int kSearchSlot = 1;
inline constexpr int kRecordSlot = 2;
inline constexpr int kExtraSlot = 3;  // the Source and Quality scores panels
inline constexpr int kSearchPanelWidth = 1020;
inline constexpr int kSearchPanelHeight = 85;
inline constexpr int kMarkerColour = 1;
inline constexpr int kButtonColumn = 140;       // left column of the lookup's console buttons
inline constexpr int kFirstButtonColumn = 139;  // clicks left of it are not on a button

// Makes the search panel the drawing target.
void targetSearchPanel(App& app);
// Clears the whole search panel.
void clearSearchPanel(App& app);
// The empty name field, on the drawing target.
void drawNameField(App& app);
// A text in the name field, "calibri" 14 bold on white, on the drawing target.
void drawNameText(App& app, std::string_view text, Rgb colour);
// Closes the record panel when it is open.
void closeRecordPanel(App& app);

}  // namespace ventrask
