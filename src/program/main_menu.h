// The main menu: the title banner (slot 6), the menu panel of ten lines with their console
// markers, and the mapping of a click's row to a choice in bands of four rows.
#pragma once

namespace ventrask {

struct App;

inline constexpr int kTerminateChoice = 9;
// PanelSlots slot of the title banner.
inline constexpr int kBannerSlot = 6;

// Draws the banner and the menu, waits for a click beside it and returns the choice (1..9,
// or a value outside that range for a click above or below the lines). For choice 9 the
// menu panel is closed and the banner left open; for any other the menu closes both.
int runMainMenu(App& app);

// Choice of a click row: band floor((row - 11) / 4) + 1, the heading's band joining line 3.
int menuChoiceForRow(int row);

}  // namespace ventrask
