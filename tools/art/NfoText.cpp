/*
 * Builds the text of the release notes and packs it as an NFO file. The lines are put together as
 * UTF-8 from fixed text, two banner words drawn in half blocks and one table row per catalogue
 * track. The file form converts each line to code page 437, ends it with CR LF and appends an
 * end-of-text byte and a 128-byte SAUCE record holding the title, the text's size and its line
 * count. Some helpers count widths in characters and others in bytes, so the byte-counting ones
 * must be given plain ASCII.
 */
#include "NfoText.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "Cp437.h"
#include "TrackCatalogue.h"

namespace hollow::art {

namespace {

// Letters of the header, 7 pixels wide and 8 high; two pixel rows make one text row of half
// blocks.
const std::map<char, std::vector<std::string>> kGlyphs = {
    {'V', {"##   ##", "##   ##", "##   ##", "##   ##", " ## ## ", " ## ## ", "  ###  ", "   #   "}},
    {'A', {"  ###  ", " ## ## ", "##   ##", "##   ##", "#######", "##   ##", "##   ##", "##   ##"}},
    {'R', {"###### ", "##   ##", "##   ##", "###### ", "## ##  ", "##  ## ", "##   ##", "##   ##"}},
    {'N', {"##   ##", "###  ##", "#### ##", "## ####", "##  ###", "##   ##", "##   ##", "##   ##"}},
    {'O', {" ##### ", "##   ##", "##   ##", "##   ##", "##   ##", "##   ##", "##   ##", " ##### "}},
    {'K', {"##   ##", "##  ## ", "## ##  ", "####   ", "####   ", "## ##  ", "##  ## ", "##   ##"}},
    {'H', {"##   ##", "##   ##", "##   ##", "#######", "##   ##", "##   ##", "##   ##", "##   ##"}},
    {'L', {"##     ", "##     ", "##     ", "##     ", "##     ", "##     ", "##     ", "#######"}},
    {'W', {"##   ##", "##   ##", "##   ##", "## # ##", "## # ##", "#######", "### ###", "##   ##"}},
};

// A word in half blocks, indented, with a shade to the lower right of every letter cell.
std::vector<std::string> BlockWord(const std::string& word, int indent) {
    // Only letters present in kGlyphs may be used; at() throws std::out_of_range for others. A
    // letter takes 8 columns, its own 7 and a gap.
    std::vector<std::string> pixels(8, std::string());
    for (char c : word) {
        const auto& glyph = kGlyphs.at(c);
        for (int r = 0; r < 8; ++r) {
            pixels[r] += glyph[r] + " ";
        }
    }
    const size_t width = pixels[0].size() + 1;
    // Cells: 0 empty, 1 upper half, 2 lower half, 3 full.
    std::vector<std::vector<int>> cells(5, std::vector<int>(width, 0));
    // Four text rows hold the 8 pixel rows; the fifth row of cells stays empty so that the shade
    // of the last one has somewhere to go.
    for (int row = 0; row < 4; ++row) {
        for (size_t x = 0; x + 1 < width; ++x) {
            const bool top = pixels[2 * row][x] == '#';
            const bool bottom = pixels[2 * row + 1][x] == '#';
            // In the top two pixel rows of O, column 0 has only the lower pixel and gives 2,
            // column 1 has both and gives 3, column 2 has only the upper and gives 1.
            cells[row][x] = (top ? 1 : 0) | (bottom ? 2 : 0);
        }
    }
    std::vector<std::string> lines;
    for (int row = 0; row < 5; ++row) {
        std::string line(indent, ' ');
        for (size_t x = 0; x < width; ++x) {
            const int cell = cells[row][x];
            // An empty cell is shaded when its upper left neighbour is filled; filled cells keep
            // their own block.
            const bool shade = row > 0 && x > 0 && cells[row - 1][x - 1] != 0;
            if (cell == 3) {
                line += "█";
            } else if (cell == 1) {
                line += "▀";
            } else if (cell == 2) {
                line += "▄";
            } else {
                line += shade ? "░" : " ";
            }
        }
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

// A section rule: "── name ─────" to the given width.
std::string Rule(const std::string& name, int width) {
    // The 4 is the leading space and three shades, the 2 the spaces around the name. For "songs"
    // and 76 that makes 11, leaving 65 dashes.
    const int used = 4 + static_cast<int>(name.size()) + 2;
    return " ░▒▓ " + name + " " + Repeat("─", width - used);
}

std::string Dots(const std::string& left, int width) {
    std::string out = left + " ";
    // "group" to 16 gets 10 dots, and the space after them puts the value 17 characters in. The
    // wrapped credits lines carry their indent as literal spaces, so they must change with this
    // width.
    while (static_cast<int>(out.size()) < width) {
        out += ".";
    }
    return out + " ";
}

void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// Characters, not bytes: the text is UTF-8 until it is converted.
size_t Utf8Length(const std::string& s) {
    size_t n = 0;
    for (char c : s) {
        // Continuation bytes look like 10xxxxxx and are skipped, so the 3 bytes of "║" count as 1.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++n;
        }
    }
    return n;
}

// Pads to `width` characters (never cuts: the callers' texts fit).
std::string Field(const std::string& text, size_t width, char pad) {
    std::string out = text;
    for (size_t n = Utf8Length(text); n < width; ++n) {
        out.push_back(pad);
    }
    return out;
}

// Centred in `width` characters.
std::string Centre(const std::string& text, size_t width) {
    // The text must not be longer than width, or the unsigned subtraction wraps round. An odd
    // remainder goes to the right: 45 characters in 72 get 13 spaces before and 14 after.
    const size_t left = (width - Utf8Length(text)) / 2;
    return Field(std::string(left, ' ') + text, width, ' ');
}

}  // namespace

std::vector<std::string> ReadmeLines() {
    std::vector<std::string> lines;
    auto add = [&lines](const std::string& s) { lines.push_back(s); };
    add("");
    for (const auto& l : BlockWord("VARNOK", 6)) {
        add(l);
    }
    for (const auto& l : BlockWord("HOLLOW", 26)) {
        add(l);
    }
    add("");
    add("          ░▒▓█▓▒░   m u s i c   d i s k   ·   f i r s t   r e l e a s e   ░▒▓█▓▒░");
    add("");
    const auto boxed = [&add](const std::string& text) { add("  ║" + Centre(text, 72) + "║"); };
    add("  ╔" + Repeat("═", 72) + "╗");
    boxed("");
    boxed("Varnok Hollow presents their first music disk");
    boxed("");
    boxed("▐█▌   O   R   V   ▐█▌");
    boxed("");
    boxed("ten songs carved out of the dark, played by a player of our own:");
    boxed("drag the stone, click a title, and listen");
    boxed("");
    add("  ╚" + Repeat("═", 72) + "╝");
    add("");
    add(Rule("release", 76));
    add("");
    add("     " + Dots("group", 16) + "Varnok Hollow");
    add("     " + Dots("title", 16) + "Orv");
    add("     " + Dots("type", 16) + "music disk  ·  10 tracker modules (XM and IT)");
    add("     " + Dots("player", 16) + "native, shaped skin window, levels and spectrum");
    add("     " + Dots("released", 16) + "december 2026");
    add("");
    add(Rule("songs", 76));
    add("");
    add("     ##  title                      composer          time   size     form");
    add("     ──  ─────────────────────────  ────────────────  ─────  ───────  ────");
    for (const hollow::TrackEntry& t : hollow::kTracks) {
        char row[160];
        // The widths follow the columns of the heading above. They are minimums counted in bytes,
        // and snprintf cuts the row at 159 bytes instead of overrunning the buffer.
        std::snprintf(row, sizeof row, "     %02u  %-25s  %-16s  %5s  %-7s  %s", unsigned(t.number),
                      t.title, t.composer, t.duration, t.size, t.format);
        add(row);
    }
    add("");
    add(Rule("credits", 76));
    add("");
    add("     " + Dots("music", 16) + "The Quietude, Cipher Gale, QolV, GrindleBaked,");
    add("                      Ilvo & Tarmin, mANTICORe, Nightrim, SunkEN,");
    add("                      Dagorth, Wraithe");
    add("     " + Dots("code", 16) + "Quillmoth");
    add("     " + Dots("graphics", 16) + "Saltgrave  (skin, cover and this header)");
    add("     " + Dots("text", 16) + "Ferrule");
    add("");
    add(Rule("from the hollow", 76));
    add("");
    // Each paragraph is one entry, however long; nothing here wraps it, and it counts as one line
    // in the SAUCE record.
    add("     Orv began as a handful of sketches passed around on long winter nights: a bassline "
        "here, a drum loop there, a melody somebody hummed into a cheap microphone at four in "
        "the morning. Over a year the sketches grew into ten songs, each written by a different "
        "hand but all of them cut from the same dark stone. Play it loud, play it in the dark, "
        "and let it run from the first song to the last.");
    add("");
    add("     Every sound on this disk was built by us from nothing: no sampled records, no "
        "borrowed "
        "loops. The instruments are plucked, blown and struck by numbers alone.");
    add("");
    add(Rule("using the player", 76));
    add("");
    add("     · the album starts by itself and plays on from song to song, after ten it begins "
        "again");
    add("     · click a title to jump to it; drag the stone anywhere to move the window");
    add("     · Info shows this text, Cover shows the sleeve, Exit leaves");
    add("");
    add(Rule("greetings", 76));
    add("");
    add("     to everyone who still tracks at night with headphones on, to the patient people who "
        "keep the old formats alive, to our families for the noise, and to you for listening "
        "this far.");
    add("");
    add("  " + Repeat("▄", 74));
    add("  ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀ ░▒▓ varnok hollow ▓▒░ ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀");
    return lines;
}

std::string MakeReadmeNfo() {
    std::string text;
    const std::vector<std::string> lines = ReadmeLines();
    for (const std::string& line : lines) {
        // The line break is added after the conversion because Utf8ToCp437 throws on control
        // characters.
        text += Utf8ToCp437(line);
        text += "\r\n";
    }
    // Taken before the Ctrl-Z is added, so the size recorded covers the text alone.
    const auto textSize = static_cast<uint32_t>(text.size());
    // End of text for readers that stop at Ctrl-Z, then the metadata record they never show.
    text.push_back('\x1A');
    std::string sauce = "SAUCE00";
    sauce += Field("Orv - readme", 35, ' ');
    sauce += Field("Ferrule", 20, ' ');
    sauce += Field("Varnok Hollow", 20, ' ');
    sauce += "20261212";
    PutLe(sauce, textSize, 4);
    sauce.push_back(1);   // data type: character
    sauce.push_back(0);   // file type: ASCII
    PutLe(sauce, 80, 2);  // width in characters
    PutLe(sauce, static_cast<uint32_t>(lines.size()), 2);
    PutLe(sauce, 0, 2);
    PutLe(sauce, 0, 2);
    sauce.push_back(0);  // no comment block
    sauce.push_back(0);  // flags
    // Padded with zero bytes, unlike the space-padded text fields above.
    sauce += Field("IBM VGA", 22, '\0');
    // Field never cuts, so one overlong text would shift everything after it. The parts add up as
    // 7 + 35 + 20 + 20 + 8 + 4 + 2 + 8 + 2 + 22 = 128.
    if (sauce.size() != 128) {
        throw std::logic_error("SAUCE record must be 128 bytes");
    }
    // Readers find the record by looking at the last 128 bytes of the file, so nothing may follow
    // it.
    return text + sauce;
}

}  // namespace hollow::art
