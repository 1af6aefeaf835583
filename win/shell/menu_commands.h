#pragma once
// The command numbers that the items of the menu "TABMENU" carry.

namespace fretwright::win::command {

inline constexpr int open_midifile = 500;
inline constexpr int print_all_tab = 501;
inline constexpr int print_track_tab = 502;
inline constexpr int copy = 503;
inline constexpr int quit = 504;
inline constexpr int option_panel = 505;
inline constexpr int save_options = 506;
inline constexpr int load_options = 507;
inline constexpr int paste = 508;
inline constexpr int cut = 509;
inline constexpr int select_all = 510;
inline constexpr int clear_buffer = 511;
inline constexpr int undo = 512;
inline constexpr int save_tabulature = 513;
inline constexpr int print_setup = 514;
inline constexpr int all_tracks = 515;
inline constexpr int small_font = 516;
inline constexpr int medium_font = 517;
inline constexpr int huge_font = 518;
inline constexpr int display_chord = 519;
inline constexpr int foreground_black = 520;  // to 524: Black, White, Cyan, Wheat, Yellow
inline constexpr int background_black = 525;  // to 529, the same colours
inline constexpr int invert = 530;
inline constexpr int help = 531;
inline constexpr int play_midifile = 533;
inline constexpr int stop_midifile = 534;
inline constexpr int close_tabulature = 535;
// Commands of this edition beyond the classic menu.
inline constexpr int export_file = 600;
inline constexpr int view_exported_page = 601;
inline constexpr int first_recent_file = 610;  // to 617: the Open Recent items, newest first
// Track item k + 1 carries first_track + k; numbers from track_limit on are no items.
inline constexpr int first_track = 1000;
inline constexpr int track_limit = 2000;

}  // namespace fretwright::win::command
