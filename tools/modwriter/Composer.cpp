/*
 * Turns a song sheet into a module by writing the whole song onto one long grid of cells, a column
 * per channel, and then cutting that grid into patterns. Compose fixes tempo and length, gives the
 * parts their channels through a layout and walks the sections in order, while the writers put
 * notes straight into the shared grid. Later writes land on earlier ones, so order matters: stops
 * go in before new notes, and swing, doubling and panning follow once all notes stand. The last
 * chord voicing is carried from section to section so that chords move little.
 */
#include "Composer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Random.h"

namespace hollow::mod {
namespace {

// Panning here runs from 0 (left) to 64 (right).
constexpr int kCentre = 32;

// Channel numbers of each part; -1 = the song has no such part.
struct Layout {
    int kick = -1, snare = -1, hat = -1, perc = -1, bass = -1, arp = -1, lead = -1, echo = -1,
        harmony = -1, drone = -1;
    // These columns stay empty while the parts are written; Compose fills them at the end by
    // copying the finished kick and bass columns.
    int kickDouble = -1, bassDouble = -1;  // the same part again, in unison
    // One channel per chord voice, lowest voice first, so index i matches note i of a voicing.
    std::vector<int> chord, layer;
    int count = 0;
    std::vector<int> pan;
};

// Channels are numbered in the order of the add calls, so moving a block renumbers the channels
// after it. Parts without an instrument keep -1, which Note, Off and Effect ignore; writers can
// therefore address a part without asking whether it exists.
Layout MakeLayout(const SongSheet& s) {
    Layout l;
    // Returns the count before the increase, which keeps pan[channel] and the channel number in
    // step.
    auto add = [&](int pan) {
        l.pan.push_back(pan);
        return l.count++;
    };
    const Roles& r = s.roles;
    if (r.kick) {
        l.kick = add(kCentre);
        if (s.doubleLowEnd)
            l.kickDouble = add(kCentre);
    }
    if (r.snare)
        l.snare = add(28);
    if (r.hat)
        l.hat = add(42);
    // Crash and tom share one channel, so a hit of one replaces the other on the same row.
    if (r.crash || r.tom)
        l.perc = add(24);
    if (r.bass) {
        l.bass = add(kCentre);
        if (s.doubleLowEnd)
            l.bassDouble = add(kCentre);
    }
    if (r.chord || r.stab) {
        // Voices spread evenly from 16 to 48: three voices get 16, 32 and 48. The max() avoids a
        // division by zero for a single voice, which then sits at 16. The layer below runs the
        // other way, so each voice and its layer lie on opposite sides.
        for (int v = 0; v < s.chordVoices; ++v)
            l.chord.push_back(add(16 + 32 * v / std::max(1, s.chordVoices - 1)));
    }
    if (s.layerChords && r.layer) {
        for (int v = 0; v < s.chordVoices; ++v)
            l.layer.push_back(add(48 - 32 * v / std::max(1, s.chordVoices - 1)));
    }
    if (r.arp)
        l.arp = add(44);
    if (r.lead) {
        l.lead = add(30);
        if (s.echoDelay > 0)
            l.echo = add(52);
        if (s.harmony)
            l.harmony = add(20);
    }
    if (r.drone)
        l.drone = add(kCentre);
    // FastTracker 2 wants an even channel count; the last channel also carries a loop's jump.
    if (s.format == Format::Xm && l.count % 2)
        add(kCentre);
    return l;
}

// Row-major cell store that grows downwards as rows are touched. The channel count is fixed, so
// growth appends rows and leaves earlier cells at their index. Growth may move the storage, so a
// Cell reference must not be kept across an at() call on a later row.
class Grid {
  public:
    explicit Grid(int channels) : channels_(channels) {}
    Cell& at(int row, int channel) {
        if (row >= rows_) {
            rows_ = row + 1;
            cells_.resize(std::size_t(rows_) * channels_);
        }
        return cells_[std::size_t(row) * channels_ + channel];
    }
    // Touching the last row is enough to make all rows before it exist, so silent stretches still
    // count in rows().
    void reserve(int rows) {
        if (rows > rows_)
            at(rows - 1, 0);
    }
    int rows() const { return rows_; }
    int channels() const { return channels_; }

  private:
    int channels_;
    int rows_ = 0;
    std::vector<Cell> cells_;
};

// Rounds towards minus infinity, where plain division rounds towards zero: FloorDiv(-1, 7) is -1
// and FloorDiv(-8, 7) is -2. Needs b > 0.
int FloorDiv(int a, int b) {
    return (a >= 0) ? a / b : -((-a + b - 1) / b);
}

// Scale indices may be negative or exceed one octave. Index 8 is scale[1] an octave up, and index
// -1 is scale[6] an octave down; the floor division keeps the subscript within 0 to 6.
int ScalePitch(const SongSheet& s, int index) {
    const int octave = FloorDiv(index, 7);
    return s.key + 12 * octave + s.scale[index - 7 * octave];
}

// Scale indices (0-based, relative to the key) of the chord on a degree.
std::vector<int> ChordSteps(const SongSheet& s, int degree) {
    // Every second scale step, so degree 5 gives indices 4, 6 and 8. They are not folded back into
    // one octave, which lets callers subtract pitches to get rising intervals.
    std::vector<int> steps{degree - 1, degree + 1, degree + 3};
    if (s.sevenths)
        steps.push_back(degree + 5);
    return steps;
}

bool IsChordTone(const SongSheet& s, int degree, int pitch) {
    for (int step : ChordSteps(s, degree)) {
        // Compares pitch classes, so any octave matches. The remainder is negative when the pitch
        // lies above the step; adding 12 before the second % makes -5 and 7 the same class.
        if (((ScalePitch(s, step) - pitch) % 12 + 12) % 12 == 0)
            return true;
    }
    return false;
}

// Folds high roots down an octave so the bass stays near the key note. With a major scale degree 5
// stays at key + 7, while degree 7 drops from key + 11 to key - 1.
int BassRoot(const SongSheet& s, int degree) {
    int root = ScalePitch(s, degree - 1);
    while (root > s.key + 7)
        root -= 12;
    return root;
}

// Close voicing with the least movement from the previous chord.
std::vector<int> Voicing(const SongSheet& s, int degree, int voices, int centre,
                         const std::vector<int>& previous) {
    // Tries each chord tone in a 14-semitone window as the lowest voice and stacks the next chord
    // tones above it. The cost is the sum of semitones moved per voice. With no previous chord of
    // the same size, half the distance to the centre counts instead.
    std::vector<int> best;
    double bestCost = 1e9;
    for (int start = centre - 7; start <= centre + 6; ++start) {
        if (!IsChordTone(s, degree, start))
            continue;
        std::vector<int> v{start};
        for (int p = start + 1; static_cast<int>(v.size()) < voices; ++p) {
            if (IsChordTone(s, degree, p))
                v.push_back(p);
        }
        double cost = 0;
        for (std::size_t i = 0; i < v.size(); ++i) {
            cost += previous.size() == v.size() ? std::abs(v[i] - previous[i])
                                                : 0.5 * std::abs(v[i] - centre);
        }
        // A weak pull to the centre. It is at most 0.7, less than the cost of moving one voice a
        // semitone, so a repeated chord keeps its voicing when the centre stays the same.
        cost += 0.1 * std::abs(start - centre);
        if (cost < bestCost) {
            bestCost = cost;
            best = v;
        }
    }
    return best;
}

char GrooveChar(const std::string& lane, int bar, int row, int rowsPerBar) {
    if (lane.empty())
        return '.';
    // A lane of two bars or more alternates between its first and second bar: with 16 rows per
    // bar, row 4 of bar 1 reads index 20. Shorter lanes restart at each bar line and repeat within
    // the bar.
    if (static_cast<int>(lane.size()) >= 2 * rowsPerBar) {
        return lane[(bar % 2) * rowsPerBar + row];
    }
    return lane[row % lane.size()];
}

// Maps a lane letter to a strength and scales it by the part's mix level, where 64 means
// unchanged: 'o' at mix 48 gives 44 * 48 / 64 = 33.
int HitVolume(char c, int mix) {
    const int base = c == 'x' ? 64 : c == 'O' ? 52 : c == 'o' ? 44 : c == 'g' ? 24 : 0;
    return base * mix / 64;
}

// Replaces whatever note or stop the cell held but leaves its effect alone, so a stop written
// earlier on this row gives way to the new note.
void Note(Grid& g, int row, int ch, int pitch, int ins, int volume) {
    if (ch < 0)
        return;
    Cell& c = g.at(row, ch);
    c.note = std::clamp(pitch, kLowestPitch, kHighestPitch);
    c.instrument = ins;
    c.volume = std::clamp(volume, 0, 64);
}

// Writes a stop only into a cell without a note, so releasing one note cannot erase another that
// starts on the same row.
void Off(Grid& g, int row, int ch) {
    if (ch < 0)
        return;
    Cell& c = g.at(row, ch);
    if (c.note == kNoNote) {
        c.note = kNoteOff;
        c.instrument = 0;
        c.volume = -1;
    }
}

void Effect(Grid& g, int row, int ch, Fx fx, int param) {
    if (ch < 0)
        return;
    Cell& c = g.at(row, ch);
    c.fx = fx;
    c.param = param;
}

struct LeadNote {
    int row;     // within the section
    int length;  // rows
    int pitch;
    int volume;
    // The note is reached by gliding from the one before it instead of being struck.
    bool slide;
};

// Tunes are built from one-bar rhythm cells in the form A B A' C, the repeated A keeping its
// shape on the new chord, strong beats on chord tones and the last note on the tonic.
std::vector<LeadNote> Melody(const SongSheet& s, const std::vector<int>& degrees, int id) {
    // The seed depends on the song and the tune id alone, so sections with the same id draw the
    // same rhythm cells, and with the same degrees the same tune. Adding, removing or reordering a
    // random draw below changes the tunes that follow from it.
    Random rng(s.seed * 1000003ull + static_cast<std::uint64_t>(id) * 7919ull);
    const int R = s.rowsPerBeat * s.beatsPerBar;
    const int B = s.rowsPerBeat;
    const int half = std::max(1, B / 2);
    auto makeCell = [&](bool ending) {
        std::vector<int> onsets;
        if (ending) {
            onsets.push_back(0);
            if (rng.chance(0.5))
                onsets.push_back(half);
            onsets.push_back(B);
            return onsets;
        }
        for (int r = 0; r < R; ++r) {
            // Onset chances fall from the bar's start through beats and half beats to the rows
            // between. A leadDensity of 0.6 leaves them as they stand, since the factor is then 1.
            double p = r == 0 ? 0.8 : r % B == 0 ? 0.75 : r % half == 0 ? 0.55 : 0.18;
            p *= 0.4 + s.leadDensity;
            if (rng.chance(p))
                onsets.push_back(r);
        }
        // A bar with fewer than two onsets would hardly form a motif, so it falls back to the
        // start and the middle of the bar: rows 0 and 8 for four beats of four rows.
        if (onsets.size() < 2)
            onsets = {0, B * (s.beatsPerBar / 2)};
        return onsets;
    };
    const std::vector<int> cellA = makeCell(false);
    const std::vector<int> cellB = makeCell(false);
    const std::vector<int> cellC = makeCell(true);
    const std::vector<int> cellD = makeCell(false);

    // Finds the lowest scale index whose pitch is not below leadPitch. Two loops are needed
    // because the answer may lie on either side of index 0. The tune then moves between low - 1
    // and low + span.
    int low = 0;
    while (ScalePitch(s, low) < s.leadPitch)
        ++low;
    while (ScalePitch(s, low - 1) >= s.leadPitch)
        --low;
    const int span = 10;
    // Height each bar of a four-bar phrase leans towards, in scale steps above low: it rises in
    // the second bar and comes down by the fourth.
    static constexpr int kContour[] = {3, 6, 5, 2};

    std::vector<LeadNote> notes;
    std::vector<int> motif;  // scale indices of the current phrase's first bar
    int prev = low + 4;
    int lastStep = 0;  // a tune that turns back after every step only trills
    const int bars = static_cast<int>(degrees.size());
    for (int bar = 0; bar < bars; ++bar) {
        const int pos = bar % 4;
        const bool lastBar = bar == bars - 1;
        // Every second phrase is an answer: its second bar uses another rhythm and its targets lie
        // one step lower.
        const bool answer = (bar / 4) % 2 == 1;
        // The last bar takes the ending rhythm even when the section's length is not a multiple of
        // four.
        const std::vector<int>& cell = (lastBar || pos == 3) ? cellC
                                       : pos == 1            ? (answer ? cellD : cellB)
                                                             : cellA;
        const int degree = degrees[bar];
        std::vector<int> chosen;
        for (std::size_t i = 0; i < cell.size(); ++i) {
            const int row = cell[i];
            int idx;
            if (pos == 2 && !motif.empty() && i < motif.size()) {
                // Repeat the first bar's shape from the chord tone nearest its start.
                int start = motif[0];
                // Searches outwards, trying the upper neighbour before the lower at each distance,
                // so a tie goes upwards.
                for (int d = 0; d < 7; ++d) {
                    if (IsChordTone(s, degree, ScalePitch(s, motif[0] + d))) {
                        start = motif[0] + d;
                        break;
                    }
                    if (IsChordTone(s, degree, ScalePitch(s, motif[0] - d))) {
                        start = motif[0] - d;
                        break;
                    }
                }
                // Moves the whole motif by one offset: a motif 4 5 3 restarted on 6 becomes 6 7 5.
                // Notes that leave the range are folded back by octaves of seven steps; the range
                // spans twelve indices, so the two loops cannot undo each other.
                idx = start + motif[i] - motif[0];
                while (idx > low + span)
                    idx -= 7;
                while (idx < low - 1)
                    idx += 7;
            } else {
                const bool strong = row % B == 0;
                const bool final = lastBar && i + 1 == cell.size();
                const int target = low + kContour[pos] + (answer ? -1 : 0);
                double bestCost = 1e9;
                idx = prev;
                // Picks the cheapest index in the range. Closeness to the previous note and to the
                // bar's target form the base, and the random share of up to 1.8 can decide between
                // near equals without outweighing an off-chord strong beat.
                for (int c = low - 1; c <= low + span; ++c) {
                    const int pitch = ScalePitch(s, c);
                    double cost =
                        std::abs(c - prev) + 0.6 * std::abs(c - target) + rng.uniform() * 1.8;
                    // Leaps of more than four scale steps and plain repeats are discouraged, not
                    // forbidden.
                    if (std::abs(c - prev) > 4)
                        cost += 3;
                    if (c == prev)
                        cost += 2.5;
                    if (lastStep * (c - prev) < 0 && std::abs(lastStep) <= 2)
                        cost += 1.5;
                    if (strong && !IsChordTone(s, degree, pitch))
                        cost += 4;
                    // The other terms together stay below 30, so 100 decides the matter whenever
                    // the range holds a tonic.
                    if (final && ((pitch - s.key) % 12 + 12) % 12 != 0)
                        cost += 100;
                    if (cost < bestCost) {
                        bestCost = cost;
                        idx = c;
                    }
                }
            }
            chosen.push_back(idx);
            lastStep = idx - prev;
            prev = idx;
        }
        // Kept for the third bar of the phrase, which repeats this shape on its own chord.
        if (pos == 0)
            motif = chosen;
        for (std::size_t i = 0; i < cell.size(); ++i) {
            const int row = bar * R + cell[i];
            // A note lasts until the next onset or the bar line, so no note is held into the next
            // bar.
            const int next = i + 1 < cell.size() ? bar * R + cell[i + 1] : (bar + 1) * R;
            int length = next - row;
            if (cell == cellC && i + 1 == cell.size())
                length = R - cell[i] - std::max(1, B / 2);
            else if (length > 2 && rng.chance(0.25))
                length -= 1;
            LeadNote n{row, std::max(1, length), ScalePitch(s, chosen[i]),
                       cell[i] % B == 0 ? 64 : 54, false};
            if (s.leadSlides && !notes.empty()) {
                const LeadNote& p = notes.back();
                // A glide needs a note still sounding right up to this row and a different pitch
                // at most five semitones away. The random draw stands last, so it is made only for
                // notes that qualify.
                n.slide = p.row + p.length == row && std::abs(p.pitch - n.pitch) <= 5 &&
                          p.pitch != n.pitch && rng.chance(0.3);
            }
            notes.push_back(n);
        }
    }
    return notes;
}

// The shared context handed to each writer. It holds references, so the sheet, layout and grid
// must outlive it; R is the number of rows per bar.
struct Parts {
    const SongSheet& s;
    const Layout& l;
    Grid& g;
    int R;
};

// Level 1 plays the light lanes without snare, level 2 the full groove, and level 3 adds a crash
// every fourth bar. A fill takes over the second half of the section's last bar: the kick keeps
// its first row alone and the hats fall silent.
void WriteDrums(Parts& p, const Section& sec, int start, const Section* prev) {
    const SongSheet& s = p.s;
    const Roles& r = s.roles;
    for (int bar = 0; bar < sec.bars; ++bar) {
        const int base = start + bar * p.R;
        const bool fillBar = sec.fill && bar == sec.bars - 1;
        const bool light = sec.drums == 1;
        for (int row = 0; row < p.R; ++row) {
            const bool inFill = fillBar && row >= p.R / 2;
            const std::string& kickLane = light ? s.lightKick : s.kick;
            // A sheet without a kick lane gets one kick on each bar's first row.
            char k =
                kickLane.empty() ? (row == 0 ? 'x' : '.') : GrooveChar(kickLane, bar, row, p.R);
            if (inFill && row != p.R / 2)
                k = '.';
            if (k != '.')
                Note(p.g, base + row, p.l.kick, 60, r.kick, HitVolume(k, s.mix.kick));
            if (!light) {
                char sn = GrooveChar(s.snare, bar, row, p.R);
                // With toms the snare keeps the even rows and leaves the odd ones to them; without
                // toms it rolls on every row.
                if (inFill)
                    sn = (r.tom && row % 2 == 1) ? '.' : 'x';
                if (sn != '.') {
                    int vol = HitVolume(sn, s.mix.snare);
                    // The roll grows from half level: with 16 rows per bar the factor is 32/64 on
                    // row 8 and 60/64 on row 15.
                    if (inFill)
                        vol = s.mix.snare * (32 + 32 * (row - p.R / 2) / (p.R / 2)) / 64;
                    Note(p.g, base + row, p.l.snare, 60, r.snare, vol);
                }
            }
            const std::string& hatLane = light ? (s.lightHat.empty() ? s.hat : s.lightHat) : s.hat;
            char h = inFill ? '.' : GrooveChar(hatLane, bar, row, p.R);
            // Without a light hat lane the full one is reused, with its strongest hits softened.
            if (light && s.lightHat.empty() && h == 'x')
                h = 'o';
            if (h == 'O' && r.openHat) {
                Note(p.g, base + row, p.l.hat, 60, r.openHat, HitVolume('O', s.mix.hat));
            } else if (h != '.' && h != 'O') {
                Note(p.g, base + row, p.l.hat, 60, r.hat, HitVolume(h, s.mix.hat));
            }
            if (inFill && r.tom && row % 2 == 1) {
                // Descending pitches, one for each odd row of the fill: with 16 rows per bar, rows
                // 9, 11, 13 and 15 play 67, 64, 60 and 57.
                static constexpr int kToms[] = {67, 64, 60, 57, 55, 52, 50, 48};
                Note(p.g, base + row, p.l.perc, kToms[((row - p.R / 2) / 2) % 8], r.tom,
                     s.mix.perc);
            }
        }
        // A crash marks the arrival of the full drums: at the song's start, after a section with
        // light or no drums, or after a fill.
        const bool entering =
            bar == 0 && sec.drums >= 2 && (!prev || prev->drums < 2 || prev->fill);
        const bool phrase = sec.drums == 3 && bar % 4 == 0;
        if (r.crash && (entering || phrase))
            Note(p.g, base, p.l.perc, 60, r.crash, s.mix.perc);
    }
}

void WriteBass(Parts& p, const Section& sec, int start, const std::vector<int>& degrees,
               int nextDegree) {
    const SongSheet& s = p.s;
    for (int bar = 0; bar < sec.bars; ++bar) {
        const int base = start + bar * p.R;
        const int degree = degrees[bar];
        const int root = BassRoot(s, degree);
        // The degree the bass is heading for. In the section's last bar it comes from the caller,
        // which passes the next section's first degree, or 1 before the ending.
        const int following = bar + 1 < sec.bars ? degrees[bar + 1] : nextDegree;
        if (sec.bass == 1) {
            Note(p.g, base, p.l.bass, root, s.roles.bass, s.mix.bass);
            continue;
        }
        const std::vector<int> steps = ChordSteps(s, degree);
        for (int row = 0; row < p.R; ++row) {
            // The riff restarts at each bar line, whatever its length.
            const char c = s.bassRiff[row % s.bassRiff.size()];
            int pitch = kNoNote;
            int vol = s.mix.bass;
            switch (c) {
                case 'R':
                    pitch = root;
                    break;
                case 'r':
                    pitch = root;
                    vol = vol * 3 / 4;
                    break;
                case 'O':
                    pitch = root + 12;
                    break;
                case '5':
                    // The interval is measured within the chord and added to the folded root.
                    // Using the chord pitch directly would place the fifth an octave too high
                    // whenever BassRoot has moved the root down.
                    pitch = root + ScalePitch(s, steps[2]) - ScalePitch(s, steps[0]);
                    break;
                case '3':
                    pitch = root + ScalePitch(s, steps[1]) - ScalePitch(s, steps[0]);
                    break;
                case '7':
                    // Built from the degree directly because ChordSteps includes the seventh only
                    // for songs that use sevenths.
                    pitch = root + ScalePitch(s, degree + 5) - ScalePitch(s, steps[0]);
                    break;
                case 'b': {
                    const int target = BassRoot(s, following);
                    // An approach note one semitone from the next root, on the side the line comes
                    // from: from 36 to 41 it plays 40, from 36 to 34 it plays 35.
                    pitch = target + (target > root ? -1 : 1);
                    break;
                }
                case '-':
                    Off(p.g, base + row, p.l.bass);
                    break;
                default:
                    break;
            }
            if (pitch != kNoNote)
                Note(p.g, base + row, p.l.bass, pitch, s.roles.bass, vol);
        }
    }
    if (sec.sweep) {
        const int rows = sec.bars * p.R;
        // Writes a cutoff on every second row and skips cells that already carry an effect, since
        // a cell holds just one.
        for (int row = 0; row < rows; row += 2) {
            Cell& c = p.g.at(start + row, p.l.bass);
            if (c.fx != Fx::None)
                continue;
            const double phase = 6.283185307179586 * row / rows;
            c.fx = Fx::FilterCutoff;
            // Two full waves over the section: the cutoff starts at 30, reaches 100 after a
            // quarter of the rows and is back at 30 halfway.
            c.param = static_cast<int>(std::lround(30 + 70 * (0.5 - 0.5 * std::cos(phase * 2))));
        }
    }
}

// Level 1 holds chords and other levels play the stab rhythm. The voicing is read and updated
// here, so each chord leads on from the last one played, even across sections without chords.
void WriteChords(Parts& p, const Section& sec, int start, const std::vector<int>& degrees,
                 std::vector<int>& voicing) {
    const SongSheet& s = p.s;
    const int centre = s.key + 19;
    for (int bar = 0; bar < sec.bars; ++bar) {
        const int base = start + bar * p.R;
        // Held chords sound again only when the harmony moves: pads swell once, then breathe.
        const bool changed = bar == 0 || degrees[bar] != degrees[bar - 1];
        const std::vector<int> v = Voicing(s, degrees[bar], s.chordVoices, centre, voicing);
        if (sec.chords == 1) {
            if (!changed)
                continue;
            voicing = v;
            for (std::size_t i = 0; i < v.size(); ++i) {
                Note(p.g, base, p.l.chord[i], v[i], s.roles.chord, s.mix.chord);
                if (i < p.l.layer.size()) {
                    Note(p.g, base, p.l.layer[i], v[i], s.roles.layer, s.mix.layer);
                }
            }
            continue;
        }
        voicing = v;
        // Songs without a stab instrument play the rhythm on the chord instrument.
        const int ins = s.roles.stab ? s.roles.stab : s.roles.chord;
        for (int row = 0; row < p.R; ++row) {
            const char c = s.stabRhythm[row % s.stabRhythm.size()];
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (c == 'x' || c == 'o') {
                    Note(p.g, base + row, p.l.chord[i], v[i], ins,
                         c == 'x' ? s.mix.chord : s.mix.chord * 2 / 3);
                } else if (c == '-') {
                    Off(p.g, base + row, p.l.chord[i]);
                }
            }
        }
        // The layer stays a held sound under the stabs, so it is struck again only when the chord
        // changes.
        if (!p.l.layer.empty() && (bar == 0 || degrees[bar] != degrees[bar - 1])) {
            for (std::size_t i = 0; i < p.l.layer.size() && i < v.size(); ++i) {
                Note(p.g, base, p.l.layer[i], v[i], s.roles.layer, s.mix.layer);
            }
        }
    }
}

void WriteArp(Parts& p, const Section& sec, int start, const std::vector<int>& degrees) {
    const SongSheet& s = p.s;
    for (int bar = 0; bar < sec.bars; ++bar) {
        std::vector<int> tones;
        // Collects twelve chord tones upwards from arpPitch, more than the ten that a digit can
        // name. For a C major triad from 60 they begin 60, 64, 67, 72, so the digit 3 plays 72.
        for (int pitch = s.arpPitch; tones.size() < 12; ++pitch) {
            if (IsChordTone(s, degrees[bar], pitch))
                tones.push_back(pitch);
        }
        for (int row = 0; row < p.R; row += s.arpRows) {
            const char c = s.arpPattern[(row / s.arpRows) % s.arpPattern.size()];
            // Characters other than digits leave the cell alone, so the previous note rings on.
            if (c < '0' || c > '9')
                continue;
            const int vol = (row % s.rowsPerBeat == 0) ? s.mix.arp : s.mix.arp * 3 / 4;
            Note(p.g, start + bar * p.R + row, p.l.arp, tones[c - '0'], s.roles.arp, vol);
        }
    }
}

// The section's lead value is both the switch for this part and the tune id passed to Melody.
void WriteLead(Parts& p, const Section& sec, int start, const std::vector<int>& degrees) {
    const SongSheet& s = p.s;
    const std::vector<LeadNote> notes = Melody(s, degrees, sec.lead);
    const int end = start + sec.bars * p.R;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const LeadNote& n = notes[i];
        const int row = start + n.row;
        const int vol = n.volume * s.mix.lead / 64;
        Note(p.g, row, p.l.lead, n.pitch, s.roles.lead, vol);
        // A glide bends the note already sounding, so the instrument is cleared and the pitch
        // serves as the target.
        if (n.slide) {
            Cell& c = p.g.at(row, p.l.lead);
            c.instrument = 0;
            c.fx = Fx::TonePorta;
            c.param = 0x28;
        }
        // Vibrato sets in on a note's fourth row, so short notes stay plain.
        for (int r = 3; r < n.length; ++r)
            Effect(p.g, row + r, p.l.lead, Fx::Vibrato, 0x43);
        const int nextRow = i + 1 < notes.size() ? start + notes[i + 1].row : end;
        // A stop is needed only where a gap follows; otherwise the next note takes over. Stops at
        // or past the section's end are left out because those rows belong to the next section,
        // where StopHeldParts decides.
        const bool rest = row + n.length < nextRow;
        if (rest && row + n.length < end)
            Off(p.g, row + n.length, p.l.lead);
        if (p.l.harmony >= 0) {
            // Recovers the scale index from the pitch so the second voice can lie two scale steps
            // lower. This keeps it in the key, as a minor or major third depending on the step.
            int idx = 0;
            while (ScalePitch(s, idx) < n.pitch)
                ++idx;
            while (ScalePitch(s, idx) > n.pitch)
                --idx;
            Note(p.g, row, p.l.harmony, ScalePitch(s, idx - 2), s.roles.lead, vol * 3 / 4);
            if (rest && row + n.length < end)
                Off(p.g, row + n.length, p.l.harmony);
        }
        // Repeats the tune echoDelay rows later at two fifths of its level. Repeats that would
        // fall beyond the section are dropped so they do not sound into the next one.
        if (p.l.echo >= 0 && row + s.echoDelay < end) {
            Note(p.g, row + s.echoDelay, p.l.echo, n.pitch, s.roles.lead, vol * 2 / 5);
            if (rest && row + n.length + s.echoDelay < end) {
                Off(p.g, row + n.length + s.echoDelay, p.l.echo);
            }
        }
    }
}

// Everything that holds a note stops where a section without it begins.
void StopHeldParts(Parts& p, const Section& sec, const Section* prev, int start) {
    if (!prev)
        return;
    if (prev->chords && !sec.chords) {
        for (int ch : p.l.chord)
            Off(p.g, start, ch);
        for (int ch : p.l.layer)
            Off(p.g, start, ch);
    }
    if (prev->lead && !sec.lead) {
        Off(p.g, start, p.l.lead);
        Off(p.g, start, p.l.harmony);
        Off(p.g, start, p.l.echo);
    }
    if (prev->bass && !sec.bass)
        Off(p.g, start, p.l.bass);
    if (prev->drone && !sec.drone)
        Off(p.g, start, p.l.drone);
}

std::vector<int> SectionDegrees(const SongSheet& s, const Section& sec) {
    // The progression repeats to fill the section: six bars over four degrees use entries 0 1 2 3
    // 0 1. The modulo needs a progression that is not empty.
    const std::vector<int>& prog = s.progressions.at(sec.progression);
    std::vector<int> d;
    for (int b = 0; b < sec.bars; ++b)
        d.push_back(prog[b % prog.size()]);
    return d;
}

// The last chord rings until the releases can just fade out before the song's end.
void WriteEnding(Parts& p, int start, int rows, int releaseRows, const Section& last,
                 std::vector<int>& voicing) {
    const SongSheet& s = p.s;
    const Roles& r = s.roles;
    // The row on which held notes are let go, but not before half a bar has sounded. A tail of 64
    // rows with 14 release rows gives row 50.
    const int release = std::max(p.R / 2, rows - releaseRows);
    Note(p.g, start, p.l.kick, 60, r.kick, s.mix.kick);
    if (r.crash)
        Note(p.g, start, p.l.perc, 60, r.crash, s.mix.perc);
    Note(p.g, start, p.l.bass, BassRoot(s, 1), r.bass, s.mix.bass);
    if (r.chord) {
        voicing = Voicing(s, 1, s.chordVoices, s.key + 19, voicing);
        for (std::size_t i = 0; i < voicing.size(); ++i) {
            Note(p.g, start, p.l.chord[i], voicing[i], r.chord, s.mix.chord);
            if (i < p.l.layer.size())
                Note(p.g, start, p.l.layer[i], voicing[i], r.layer, s.mix.layer);
        }
    }
    if (last.lead && r.lead) {
        // Ends the tune on the first key note at or above leadPitch, close to where Melody keeps
        // its range.
        int tonic = s.key;
        while (tonic < s.leadPitch)
            tonic += 12;
        Note(p.g, start, p.l.lead, tonic, r.lead, s.mix.lead);
        for (int row = 3; row < release; ++row)
            Effect(p.g, start + row, p.l.lead, Fx::Vibrato, 0x44);
    }
    // A drone in the last section is still sounding, so it is struck here only if that section had
    // none.
    if (r.drone && !last.drone)
        Note(p.g, start, p.l.drone, s.key + 12, r.drone, s.mix.drone);
    for (int ch = 0; ch < p.l.count; ++ch) {
        // Drum hits die away by themselves and get no stop.
        if (ch == p.l.kick || ch == p.l.snare || ch == p.l.hat || ch == p.l.perc)
            continue;
        Off(p.g, start + release, ch);
    }
    // Nothing is written after the release, yet those rows belong to the song's length.
    p.g.reserve(start + rows);
}

// Used in place of an ending when the song loops. Kick and bass mark each beat, the hats run until
// the last bar, and there a snare roll leads back to the loop's start.
void WriteTurnaround(Parts& p, int start, int rows, int jumpOrder) {
    const SongSheet& s = p.s;
    const Roles& r = s.roles;
    for (int row = 0; row < rows; ++row) {
        const int fromEnd = rows - row;
        if (row % s.rowsPerBeat == 0)
            Note(p.g, start + row, p.l.kick, 60, r.kick, s.mix.kick);
        if (fromEnd <= p.R && row % 2 == 0) {
            // The roll rises over the last bar: with 16 rows per bar it starts at 24/40 of the
            // snare's mix level.
            Note(p.g, start + row, p.l.snare, 60, r.snare,
                 s.mix.snare * (p.R - fromEnd + 24) / (p.R + 24));
        }
        if (row % 2 == 0 && fromEnd > p.R)
            Note(p.g, start + row, p.l.hat, 60, r.hat, s.mix.hat);
        if (row % s.rowsPerBeat == 0) {
            // The bass alternates by bar between the roots of degrees 1 and 7.
            Note(p.g, start + row, p.l.bass, BassRoot(s, row / p.R % 2 ? 7 : 1), r.bass,
                 s.mix.bass);
        }
    }
    for (int ch : p.l.chord)
        Off(p.g, start, ch);
    Off(p.g, start, p.l.lead);
    // The jump has to stand on the final row, or the rest of the turnaround would be cut off.
    const int last = start + rows - 1;
    const int ch = p.l.count - 1;
    p.g.at(last, ch).fx = Fx::PositionJump;
    p.g.at(last, ch).param = jumpOrder;
}

}  // namespace

// Length of one straight pass through the order list, with jumps ignored. A tick lasts 2.5 / tempo
// seconds and a row lasts speed ticks, so 1000 rows at speed 6 and tempo 125 take 120 seconds.
double PlainSeconds(const Module& m) {
    long rows = 0;
    for (int o : m.orders)
        rows += m.patterns.at(o).rows;
    return rows * 2.5 * m.speed / m.tempo;
}

Module Compose(const SongSheet& s) {
    // ScalePitch indexes seven scale steps and the ending reads the last section, so both are
    // checked before anything else.
    if (s.scale.size() != 7 || s.sections.empty())
        throw std::invalid_argument("song needs a scale and sections");
    const Layout layout = MakeLayout(s);
    const int R = s.rowsPerBeat * s.beatsPerBar;
    int bodyRows = 0;
    for (const Section& sec : s.sections)
        bodyRows += sec.bars * R;

    Module m;
    m.title = s.title;
    m.channels = layout.count;
    m.speed = s.speed;
    // Solves the row length formula for the tempo that makes body and planned tail last s.seconds.
    // At speed 6, 960 + 64 rows in 123 seconds give 124.9, rounded to 125.
    m.tempo = static_cast<int>(std::lround(2.5 * s.speed * (bodyRows + s.tailRows) / s.seconds));
    if (m.tempo < 32 || m.tempo > 255)
        throw std::invalid_argument("tempo out of range: " + s.title);
    const double rowSeconds = 2.5 * s.speed / m.tempo;
    // Rounding the tempo shifts the total length, so the tail is recomputed to absorb the
    // difference. In that example a row lasts 0.12 seconds, 123 seconds hold 1025 rows, and the
    // tail becomes 65 rows instead of 64.
    const int tail = static_cast<int>(std::lround(s.seconds / rowSeconds)) - bodyRows;
    // The tail is stored as a single pattern, so it must fit the format's row limit.
    const int maxRows = s.format == Format::It ? 200 : 256;
    if (tail < 16 || tail > maxRows)
        throw std::invalid_argument("ending cannot be fitted: " + s.title);

    Grid grid(layout.count);
    Parts parts{s, layout, grid, R};
    std::vector<int> voicing;
    std::vector<int> sectionStart;
    int row = 0;
    for (std::size_t i = 0; i < s.sections.size(); ++i) {
        const Section& sec = s.sections[i];
        const Section* prev = i ? &s.sections[i - 1] : nullptr;
        const std::vector<int> degrees = SectionDegrees(s, sec);
        const int nextDegree =
            i + 1 < s.sections.size() ? SectionDegrees(s, s.sections[i + 1]).front() : 1;
        sectionStart.push_back(row);
        grid.reserve(row + sec.bars * R);
        // Must run before the writers: a part that starts on this row then overwrites the stop.
        StopHeldParts(parts, sec, prev, row);
        if (sec.drums)
            WriteDrums(parts, sec, row, prev);
        if (sec.bass && s.roles.bass)
            WriteBass(parts, sec, row, degrees, nextDegree);
        if (sec.chords && !layout.chord.empty())
            WriteChords(parts, sec, row, degrees, voicing);
        if (sec.arp && s.roles.arp)
            WriteArp(parts, sec, row, degrees);
        if (sec.lead && s.roles.lead)
            WriteLead(parts, sec, row, degrees);
        // Struck once at the start of a run of drone sections and held through the rest, so no
        // later section in the run repeats it.
        if (sec.drone && s.roles.drone && (!prev || !prev->drone)) {
            Note(grid, row, layout.drone, s.key + 12, s.roles.drone, s.mix.drone);
        }
        row += sec.bars * R;
    }

    // Orders: every section in chunks of four bars, then the ending; equal chunks share a pattern.
    std::vector<std::pair<int, int>> chunks;  // first row, rows
    // Index of each section's first chunk. Every chunk adds exactly one order, so this is also the
    // order number a loop jumps to.
    std::vector<int> chunkOfSection;
    for (std::size_t i = 0; i < s.sections.size(); ++i) {
        chunkOfSection.push_back(static_cast<int>(chunks.size()));
        for (int bar = 0; bar < s.sections[i].bars; bar += 4) {
            // A section of six bars gives one chunk of four bars and one of two. Chunks do not
            // cross section borders, so a jump can land exactly on a section's start.
            chunks.emplace_back(sectionStart[i] + bar * R,
                                std::min(4, s.sections[i].bars - bar) * R);
        }
    }
    if (s.loopBackTo >= 0) {
        WriteTurnaround(parts, row, tail, chunkOfSection.at(s.loopBackTo));
    } else {
        const int releaseRows = static_cast<int>(std::ceil(1.6 / rowSeconds));
        WriteEnding(parts, row, tail, releaseRows, s.sections.back(), voicing);
    }
    chunks.emplace_back(row, tail);

    // Delays the odd rows of drums and bass by a few ticks. Cells with an effect keep it. This
    // runs before the doubling so that both copies of a part are delayed alike and stay in unison.
    if (s.swingTicks > 0) {
        for (int ch : {layout.kick, layout.snare, layout.hat, layout.perc, layout.bass}) {
            if (ch < 0)
                continue;
            for (int r = 1; r < grid.rows(); r += 2) {
                Cell& c = grid.at(r, ch);
                if (c.note != kNoNote && c.fx == Fx::None) {
                    c.fx = Fx::NoteDelay;
                    c.param = s.swingTicks;
                }
            }
        }
    }
    for (const auto& [from, to] :
         {std::pair{layout.kick, layout.kickDouble}, std::pair{layout.bass, layout.bassDouble}}) {
        if (to < 0)
            continue;
        for (int r = 0; r < grid.rows(); ++r)
            grid.at(r, to) = grid.at(r, from);
    }
    if (s.format == Format::Xm) {
        // XM notes take the sample's panning, so the channel's place is restated on each note.
        for (int ch = 0; ch < layout.count; ++ch) {
            if (layout.pan[ch] == kCentre)
                continue;
            for (int r = 0; r < grid.rows(); ++r) {
                Cell& c = grid.at(r, ch);
                // Glides have no instrument and stops are no real notes, so both are passed over.
                // A cell holds one effect, so one set earlier, such as a swing delay, wins over
                // the panning.
                if (c.note >= 0 && c.note < kNoteOff && c.instrument && c.fx == Fx::None) {
                    c.fx = Fx::Panning;
                    // Widens the 0 to 64 scale to one byte: 42 becomes 168, and 64 would give 256,
                    // hence the cap.
                    c.param = std::min(255, layout.pan[ch] * 4);
                }
            }
        }
    } else {
        m.channelPanning = layout.pan;
    }

    for (const auto& [first, rows] : chunks) {
        Pattern p(rows, layout.count);
        for (int r = 0; r < rows; ++r) {
            for (int ch = 0; ch < layout.count; ++ch)
                p.at(r, ch) = grid.at(first + r, ch);
        }
        // Patterns are compared by content, so a section that repeats cell for cell adds an order
        // but no new pattern.
        auto same = std::find(m.patterns.begin(), m.patterns.end(), p);
        if (same == m.patterns.end()) {
            m.orders.push_back(static_cast<int>(m.patterns.size()));
            m.patterns.push_back(std::move(p));
        } else {
            m.orders.push_back(static_cast<int>(same - m.patterns.begin()));
        }
    }
    m.instruments = s.instruments;
    m.restart = 0;
    return m;
}

}  // namespace hollow::mod
