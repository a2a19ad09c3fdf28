// The image list's icons by index: the theme's name for each and, for a theme that lacks it,
// the colour and letter of the drawn fallback.
#pragma once

#include <QColor>

namespace platform {

struct ImageListIcon {
  const char* theme;
  QColor colour;
  char letter;
};

// The indexes the windows name: 15 window menu, 30/43/45 settings pages, 34 tools menu,
// 46/47 line status.
inline constexpr ImageListIcon kImageListIcons[] = {
    {"document-new", QColor(70, 110, 180), 'N'},               // 0 new
    {"document-open", QColor(200, 150, 40), 'O'},              // 1 open
    {"document-save", QColor(60, 120, 60), 'S'},               // 2 save
    {"document-save-as", QColor(60, 120, 60), 'A'},            // 3 save as
    {"document-print", QColor(90, 90, 90), 'P'},               // 4 print
    {"document-properties", QColor(90, 90, 140), 'i'},         // 5 properties
    {"edit-copy", QColor(120, 120, 120), 'C'},                 // 6 copy
    {"edit-select-all", QColor(120, 120, 120), '*'},           // 7 select all
    {"go-previous", QColor(40, 120, 200), '<'},                // 8 back
    {"go-next", QColor(40, 120, 200), '>'},                    // 9 forward
    {"process-stop", QColor(200, 40, 40), 'x'},                // 10 abort
    {"view-refresh", QColor(40, 160, 80), 'R'},                // 11 refresh
    {"go-home", QColor(160, 90, 40), 'H'},                     // 12 home
    {"edit-find", QColor(120, 80, 160), '?'},                  // 13 search
    {"window-close", QColor(150, 60, 60), 'X'},                // 14 close
    {"window-new", QColor(70, 110, 180), 'W'},                 // 15 window menu
    {"view-grid", QColor(70, 110, 180), '#'},                  // 16 cascade
    {"view-split-top-bottom", QColor(70, 110, 180), '='},      // 17 tile horizontally
    {"view-split-left-right", QColor(70, 110, 180), '|'},      // 18 tile vertically
    {"go-down", QColor(70, 110, 180), '_'},                    // 19 minimize all
    {"view-sort-ascending", QColor(70, 110, 180), 'a'},        // 20 arrange all
    {"window-close", QColor(150, 60, 60), 'L'},                // 21 close all
    {"go-previous-view", QColor(40, 120, 200), '['},           // 22 previous window
    {"go-next-view", QColor(40, 120, 200), ']'},               // 23 next window
    {"bookmark-new", QColor(220, 170, 0), '+'},                // 24 add to favourites
    {"bookmarks", QColor(220, 170, 0), 'F'},                   // 25 favourites
    {"mail-send", QColor(60, 100, 160), 'M'},                  // 26 mail
    {"internet-group-chat", QColor(60, 140, 140), 'T'},        // 27 chat
    {"network-workgroup", QColor(40, 100, 140), 'D'},          // 28 DNS lookup
    {"preferences-system", QColor(100, 100, 100), 's'},        // 29 settings
    {"preferences-desktop", QColor(100, 100, 100), 'G'},       // 30 general page
    {"x-office-calendar", QColor(100, 60, 60), 'h'},           // 31 history
    {"text-x-generic", QColor(100, 60, 60), 'l'},              // 32 log book
    {"help-about", QColor(60, 60, 160), '!'},                  // 33 about
    {"applications-system", QColor(90, 90, 90), 't'},          // 34 tools menu
    {"help-contents", QColor(60, 60, 160), '?'},               // 35 help
    {"web-browser", QColor(40, 120, 200), 'U'},                // 36 URL analyser
    {"utilities-system-monitor", QColor(160, 60, 40), 'm'},    // 37 meter
    {"input-keyboard", QColor(90, 90, 90), 'k'},               // 38 accelerators
    {"system-search", QColor(120, 80, 160), 'e'},              // 39 search engines
    {"preferences-system-network", QColor(40, 100, 140), 'o'}, // 40 internet options
    {"go-jump", QColor(40, 160, 80), 'g'},                     // 41 go
    {"list-add", QColor(40, 160, 80), '+'},                    // 42 add
    {"document-open-recent", QColor(100, 60, 60), 'H'},        // 43 history page
    {"list-remove", QColor(200, 40, 40), '-'},                 // 44 remove
    {"accessories-text-editor", QColor(100, 60, 60), 'B'},     // 45 log book page
    {"network-offline", QColor(160, 40, 40), 'o'},             // 46 disconnected
    {"network-transmit-receive", QColor(40, 160, 40), 'c'},    // 47 connected
};

} // namespace platform
