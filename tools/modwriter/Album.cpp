/*
 * Describes ten songs as data: each function fills a SongSheet with its key, chord progressions,
 * rhythm strings, instruments, mix and section list, and AlbumSongs gathers them in track order.
 * Instruments are synthesized on the spot, shaped by an InstrumentKit that knows the song's tick
 * rate, and appended to the sheet; the number returned ties each one to a musical role. Fields
 * that a song does not set keep the defaults of SongSheet, so a short function is not an
 * incomplete one. Nothing here writes notes or files.
 */
#include "Album.h"

#include "Instruments.h"
#include "Synth.h"

namespace hollow::mod {
namespace {

using synth::ToneParams;
using synth::Wave;

// Semitone steps above the key, seven to a scale. The progressions name chords by degree from 1 to
// 7, so degree 7 means the last entry, index 6. These vectors are built at program start-up, so
// AlbumSongs must not be called from the initializer of a global in another source file, which may
// run earlier.
const std::vector<int> kAeolian{0, 2, 3, 5, 7, 8, 10};
const std::vector<int> kPhrygian{0, 1, 3, 5, 7, 8, 10};
const std::vector<int> kHarmonicMinor{0, 2, 3, 5, 7, 8, 11};
const std::vector<int> kDorian{0, 2, 3, 5, 7, 9, 10};
const std::vector<int> kPhrygianDominant{0, 1, 4, 5, 7, 8, 10};

// Appends the instrument and returns its number counted from 1: the first call gives 1, although
// it sits at index 0. The instrument is taken by value, so vibrato, filter and the like have to be
// set before the call; later changes to the local variable do not reach the sheet.
int Add(SongSheet& s, Instrument ins) {
    s.instruments.push_back(std::move(ins));
    return static_cast<int>(s.instruments.size());
}

// Shorthand for a looped tone with the usual settings. The arguments are positional and mostly
// numeric, so swapping two of them still compiles. Of the songs below, only the arpeggio of Vortex
// passes sixteenBit as false.
Sample Tone(Wave wave, int basePitch, double seconds, int voices, double cutoff,
            double rate = 22050, bool sixteenBit = true) {
    ToneParams p;
    p.wave = wave;
    p.basePitch = basePitch;
    p.seconds = seconds;
    p.voices = voices;
    p.cutoff = cutoff;
    p.rate = rate;
    p.sixteenBit = sixteenBit;
    return synth::LoopedTone(p);
}

// Builds one row of a section table. S(16, 0, 2, 2, 1, false, 1, true) is 16 bars on progression 0
// with drums 2, bass 2, chords 1, no arpeggio, lead 1 and a fill. Numbers and flags convert into
// each other silently, so a misplaced argument gives a different arrangement and no error.
// Progressions count from 0, unlike the chord degrees inside them, and prog has to stay below the
// number of progressions in the song.
Section S(int bars, int prog, int drums, int bass, int chords, bool arp, int lead,
          bool fill = false, bool drone = false, bool sweep = false) {
    Section s;
    s.bars = bars;
    s.progression = prog;
    s.drums = drums;
    s.bass = bass;
    s.chords = chords;
    s.arp = arp;
    s.lead = lead;
    s.fill = fill;
    s.drone = drone;
    s.sweep = sweep;
    return s;
}

// 1: slow, wide and cold; pads drifting in the stereo field, bells, a distant lead.
SongSheet SilentVessel() {
    SongSheet s;
    s.title = "The Silent Vessel";
    // The extension repeats the format set on the next line, in this song as in the others; change
    // both together.
    s.fileName = "orv-1.xm";
    s.format = Format::Xm;
    // The six XM songs set this, the four IT songs leave it at its default.
    s.doubleLowEnd = true;
    s.seconds = 393;
    s.key = 38;
    s.scale = kAeolian;
    s.sevenths = true;
    // Eight chords each, and the sections below last 8 or 16 bars, so at one chord per bar a
    // section ends with its progression complete.
    s.progressions = {{1, 1, 6, 6, 3, 3, 7, 7}, {4, 4, 1, 1, 6, 6, 5, 5}, {6, 7, 1, 1, 4, 5, 1, 1}};
    // One character per row, a dot for an empty one. Kick on rows 0 and 10 and a single snare on
    // row 8 give a half-time feel.
    s.kick = "x.........x.....";
    s.snare = "........x.......";
    // Thirty-two characters cover two bars, against one bar for the kick and snare. Patterns of
    // different lengths stay aligned because the longer one is a whole multiple of the shorter.
    s.hat = "x.o.x.o.x.o.x.ogx.o.x.o.x.o.xoxo";
    s.lightKick = "x...............";
    s.lightHat = "....o.......o...";
    s.bassRiff = "R.....r.R...5.b.";
    s.arpPattern = "0123";
    s.arpRows = 2;
    s.arpPitch = 69;
    // Two octaves above the key, 38 + 24 = 62. The sheet does not derive it, so transposing the
    // song means changing key, arpPitch and leadPitch together.
    s.leadPitch = 62;
    s.leadDensity = 0.3;
    s.leadSlides = true;
    s.echoDelay = 6;
    s.chordVoices = 4;
    s.seed = 101;
    // Trackers run tempo / 2.5 ticks per second, so a tempo of 85 gives 34. The kit needs the rate
    // because envelopes are counted in ticks while the times below are in seconds. It is a
    // literal, not read from the sheet, so a change of pace has to be repeated here.
    InstrumentKit kit(85 / 2.5);
    synth::KickParams kp;
    kp.startHz = 120;
    kp.decay = 0.4;
    kp.drive = 1.2;
    // Order of the Add calls sets the instrument numbers: kick 1, snare 2, hat 3, crash 4, bass 5
    // and so on. Reordering them is harmless within this function, as the roles pick up whatever
    // number is returned.
    s.roles.kick = Add(s, kit.OneShot("deep kick", synth::Kick(kp, 11)));
    synth::SnareParams sp;
    sp.decay = 0.3;
    sp.length = 0.6;
    sp.brightness = 0.3;
    s.roles.snare = Add(s, kit.OneShot("hall snare", synth::Snare(sp, 12)));
    s.roles.hat = Add(s, kit.OneShot("hat", synth::HiHat(0.04, 0.4, 13)));
    s.roles.crash = Add(s, kit.OneShot("crash", synth::Crash(1.4, 14), 48));
    // With Cut, a new bass note ends the one before it, so low notes do not pile up and blur.
    s.roles.bass = Add(s, kit.Held("bass", Tone(Wave::Triangle, 36, 0.05, 1, 0.5),
                                   kit.Adsr(0.01, 0.6, 44, 0.2), NewNoteAction::Cut, 0.3));
    // NoteOff releases the old chord instead of cutting it, so its 1.5 second release overlaps the
    // slow attack of the next one.
    Instrument pad = kit.Held("vessel pad", Tone(Wave::Saw, 60, 0.6, 3, 0.1),
                              kit.Adsr(1.2, 1.0, 52, 1.5), NewNoteAction::NoteOff, 1.5);
    pad.vibrato = {0, 60, 5, 10};
    // 12 and 52 lie equally far from 32, the middle of the panning range, so the pad drifts evenly
    // to both sides. It is set before Add copies the pad into the sheet.
    pad.panningEnvelope = kit.PanSweep(6.0, 12, 52);
    s.roles.chord = Add(s, pad);
    Instrument bell = kit.Ringing("bell", synth::Bell(72, 3.5, 1.6, false), 0.8);
    bell.vibrato = {0, 0, 2, 30};
    s.roles.arp = Add(s, bell);
    Instrument lead = kit.Held("ghost lead", Tone(Wave::Hollow, 72, 0.3, 2, 0.3),
                               kit.Adsr(0.15, 0.5, 48, 0.6), NewNoteAction::NoteFade, 0.6);
    lead.vibrato = {0, 80, 4, 14};
    s.roles.lead = Add(s, lead);
    // The drone flag in the section rows is used only by the songs that fill this role: this one,
    // StoneBeneathRain, WardenOfWastes and ForsakenByTheDawn.
    s.roles.drone = Add(s, kit.Held("wind", synth::NoiseLoop(1.0, 250, 1400, 16000, 15),
                                    kit.Adsr(2.0, 1.0, 40, 2.0), NewNoteAction::NoteOff, 2));
    // Only the parts that need a level of their own are listed; the others keep the default mix.
    s.mix.chord = 26;
    s.mix.arp = 26;
    s.mix.lead = 44;
    // clang-format off
    s.sections = {
        S(8, 0, 0, 1, 1, false, 0, false, true),
        S(8, 0, 0, 1, 1, true, 0, false, true),
        S(16, 0, 1, 1, 1, true, 0, true),
        S(16, 0, 2, 2, 1, false, 1, true),
        S(8, 1, 1, 1, 1, true, 2),
        S(16, 1, 3, 2, 1, true, 3, true),
        S(8, 0, 0, 0, 1, true, 0, false, true),
        S(16, 0, 2, 2, 1, false, 1, true),
        S(16, 1, 3, 2, 1, true, 3, true),
        S(16, 2, 2, 2, 1, true, 4, true),
        S(8, 0, 1, 1, 1, true, 0, false, true),
    };
    // clang-format on
    return s;
}

// 2: industrial, fast and metallic; a galloping bass, chord stabs and clanging percussion.
SongSheet EmbersSteelThorns() {
    SongSheet s;
    s.title = "Embers, Steel and Thorns";
    s.fileName = "orv-2.it";
    s.format = Format::It;
    s.seconds = 275;
    s.key = 40;
    s.scale = kPhrygian;
    // Four chords each, so sections of 8 and 16 bars go round two or four times at one chord per
    // bar.
    s.progressions = {{1, 1, 2, 1}, {1, 6, 7, 2}, {4, 2, 1, 1}};
    s.kick = "x.....x.x.....x.x.x...x.x.....x.";
    s.snare = "....x.......x..g";
    // The capital O at the end goes with the openHat role filled below. The three songs that use
    // it in their hat pattern are also the three that set that role.
    s.hat = "x.xox.xox.xox.xO";
    s.lightKick = "x.......x.......";
    s.bassRiff = "R.rR.rR.R.rR5.O.";
    // Three attacks per bar, on rows 0, 3 and 10. This song fills the stab role and no chord role,
    // and its rows use 0 or 2 in the chords column.
    s.stabRhythm = "x-.x-.....x-....";
    s.arpPattern = "0.1.2.1.";
    s.arpPitch = 64;
    s.leadPitch = 64;
    s.leadDensity = 0.55;
    s.echoDelay = 3;
    s.seed = 202;
    // 132 / 2.5 = 52.8 ticks per second. The bass envelope's 0.08 second release is then only
    // about four ticks, close to the finest step an envelope can have.
    InstrumentKit kit(132 / 2.5);
    synth::KickParams kp;
    kp.drive = 3.0;
    kp.decay = 0.25;
    s.roles.kick = Add(s, kit.OneShot("steel kick", synth::Kick(kp, 21)));
    synth::SnareParams sp;
    sp.brightness = 0.9;
    sp.tone = 0.3;
    s.roles.snare = Add(s, kit.OneShot("anvil snare", synth::Snare(sp, 22)));
    s.roles.hat = Add(s, kit.OneShot("hat", synth::HiHat(0.035, 0.8, 23)));
    s.roles.openHat = Add(s, kit.OneShot("open hat", synth::HiHat(0.2, 0.8, 24)));
    // The crash role need not be a cymbal: here struck metal takes it, as it does in
    // WardenOfWastes.
    s.roles.crash = Add(s, kit.OneShot("chain", synth::Metal(180, 1.2, 25), 50));
    s.roles.tom = Add(s, kit.OneShot("tom", synth::Tom(110, 26)));
    // A short release together with Cut keeps the quick repeated notes of the bass riff apart.
    s.roles.bass = Add(s, kit.Held("grind bass", synth::FmLoop(36, 2, 2.2, 0.03, 22050),
                                   kit.Adsr(0, 0.25, 30, 0.08), NewNoteAction::Cut, 0.1));
    s.roles.stab = Add(s, kit.Held("stab", Tone(Wave::Pulse25, 60, 0.2, 2, 0.35),
                                   kit.Adsr(0, 0.3, 20, 0.1), NewNoteAction::NoteOff, 0.2));
    s.roles.arp = Add(s, kit.Ringing("wire", synth::Pluck(60, 0.7, 0.996, 0.9, false, 27), 0.3));
    s.roles.lead = Add(s, kit.Held("saw lead", Tone(Wave::Saw, 72, 0.25, 2, 0.3),
                                   kit.Adsr(0.01, 0.4, 50, 0.25), NewNoteAction::NoteFade, 0.3));
    s.mix.chord = 28;
    s.mix.arp = 28;
    s.mix.lead = 42;
    // clang-format off
    s.sections = {
        S(8, 0, 1, 1, 0, true, 0),
        S(8, 0, 2, 2, 0, true, 0, true),
        S(16, 0, 2, 2, 2, false, 1, true),
        S(16, 1, 3, 2, 2, true, 2, true),
        S(8, 2, 0, 1, 2, true, 0),
        S(8, 0, 2, 2, 0, true, 0, true),
        S(16, 0, 2, 2, 2, false, 1, true),
        S(16, 1, 3, 2, 2, true, 2, true),
        S(8, 2, 1, 2, 0, true, 0, true),
        S(16, 1, 3, 2, 2, true, 3, true),
        S(16, 0, 3, 2, 2, true, 2, true),
        S(8, 2, 2, 2, 2, false, 0, true),
        S(8, 0, 1, 1, 0, true, 0),
    };
    // clang-format on
    return s;
}

// 3: creeping, swung, pizzicato and a sly clarinet-like tune over a walking bass.
SongSheet NightCrawl() {
    SongSheet s;
    s.title = "Night Crawl";
    s.fileName = "orv-3.xm";
    s.format = Format::Xm;
    s.doubleLowEnd = true;
    s.seconds = 171;
    // Three ticks per row, so the one tick of swingTicks below is a third of a row. Changing the
    // speed alters how strong the swing feels, and the two should be tuned together.
    s.speed = 3;
    s.key = 45;
    s.scale = kHarmonicMinor;
    s.sevenths = true;
    s.progressions = {{1, 4, 5, 1}, {6, 2, 5, 5}, {4, 4, 1, 5}};
    s.kick = "x.......x.x.....";
    s.snare = "....x.......x...";
    s.hat = "x.gxx.gxx.gxx.gx";
    s.lightKick = "x.......x.......";
    s.lightHat = "x...x...x...x...";
    s.bassRiff = "R...5...O...b...";
    s.arpPattern = "0.2.1.2.";
    // One octave above the key (45 + 12), while the lead sits an octave and a fifth above it (45 +
    // 19), which keeps the two apart.
    s.arpPitch = 57;
    s.leadPitch = 64;
    s.leadDensity = 0.45;
    s.leadSlides = true;
    s.swingTicks = 1;
    s.seed = 303;
    // 52 / 2.5 = 20.8 ticks per second, a coarse grid of about 48 milliseconds per tick; the 0.04
    // second attack of the reed is shorter than one tick.
    InstrumentKit kit(52 / 2.5);
    synth::KickParams kp;
    kp.startHz = 110;
    kp.decay = 0.2;
    s.roles.kick = Add(s, kit.OneShot("soft kick", synth::Kick(kp, 31)));
    synth::SnareParams sp;
    sp.tone = 0.15;
    sp.brightness = 0.2;
    sp.decay = 0.12;
    s.roles.snare = Add(s, kit.OneShot("brush", synth::Snare(sp, 32)));
    s.roles.hat = Add(s, kit.OneShot("ride tick", synth::HiHat(0.06, 0.3, 33)));
    s.roles.crash = Add(s, kit.OneShot("ride", synth::Crash(1.0, 34), 40));
    // A plucked string dies away in the sample itself, so it is built with Ringing and needs no
    // Adsr envelope, unlike the held basses of other songs.
    s.roles.bass =
        Add(s, kit.Ringing("upright", synth::Pluck(36, 1.2, 0.998, 0.35, true, 35), 0.2));
    s.roles.chord = Add(s, kit.Held("organ", Tone(Wave::Organ, 60, 0.4, 2, 0.5),
                                    kit.Adsr(0.05, 0.3, 40, 0.3), NewNoteAction::NoteOff, 0.3));
    s.roles.arp =
        Add(s, kit.Ringing("pizzicato", synth::Pluck(60, 0.4, 0.99, 0.6, false, 36), 0.1));
    Instrument lead = kit.Held("reed", Tone(Wave::Hollow, 67, 0.3, 1, 0.4),
                               kit.Adsr(0.04, 0.3, 50, 0.2), NewNoteAction::NoteFade, 0.2);
    // Set on the local variable first, because Add stores its own copy.
    lead.vibrato = {0, 40, 3, 16};
    s.roles.lead = Add(s, lead);
    s.mix.chord = 28;
    s.mix.arp = 44;
    s.mix.lead = 48;
    s.mix.bass = 60;
    // clang-format off
    s.sections = {
        S(4, 0, 1, 2, 1, true, 0),
        S(8, 0, 1, 2, 1, true, 0),
        S(8, 0, 2, 2, 1, false, 1, true),
        S(8, 1, 2, 2, 1, true, 2),
        S(8, 0, 2, 2, 1, false, 1, true),
        S(4, 2, 1, 1, 1, true, 0),
        S(8, 1, 2, 2, 1, true, 2, true),
        S(8, 0, 2, 2, 1, true, 3, true),
        S(8, 2, 2, 2, 1, false, 1),
        S(4, 0, 1, 2, 0, true, 0),
    };
    // clang-format on
    return s;
}

// 4: acid and fire; a resonant, sweeping bass, choir chords and claps.
SongSheet BurningChamber() {
    SongSheet s;
    s.title = "Burning (Hollow) Chamber";
    s.fileName = "orv-4.it";
    s.format = Format::It;
    s.seconds = 220;
    s.key = 36;
    s.scale = kAeolian;
    s.progressions = {{1, 1, 1, 1}, {1, 6, 4, 5}, {6, 6, 7, 7}};
    // A kick on rows 0, 4, 8 and 12 marks every beat; the hat answers on the rows halfway between
    // them.
    s.kick = "x...x...x...x...";
    s.snare = "....x.......x...";
    s.hat = "..x...x...x...xx..x...x...x.x.xx";
    s.lightKick = "x...x...x...x...";
    s.lightHat = "..o...o...o...o.";
    // Only three of the sixteen rows are empty, so the bass carries the movement and its filter is
    // what keeps it from sounding uniform.
    s.bassRiff = "RROR.R5RR.ROR.bR";
    s.arpPattern = "0.2.4.2.";
    s.arpPitch = 72;
    // Two octaves and a fourth above the key (36 + 29), with the arpeggio three octaves above it
    // (36 + 36).
    s.leadPitch = 65;
    s.leadDensity = 0.5;
    s.echoDelay = 3;
    s.seed = 404;
    InstrumentKit kit(126 / 2.5);
    synth::KickParams kp;
    kp.drive = 2.0;
    s.roles.kick = Add(s, kit.OneShot("909ish kick", synth::Kick(kp, 41)));
    s.roles.snare = Add(s, kit.OneShot("clap", synth::Clap(42)));
    s.roles.hat = Add(s, kit.OneShot("open hat", synth::HiHat(0.09, 0.7, 43)));
    s.roles.crash = Add(s, kit.OneShot("crash", synth::Crash(1.2, 44), 44));
    // The filter settings belong to the IT format; XM instruments have no resonant filter, so
    // moving this song to XM would lose the character of the bass.
    Instrument acid = kit.Held("acid", Tone(Wave::Saw, 36, 0.04, 1, 0.9),
                               kit.Adsr(0, 0.2, 40, 0.06), NewNoteAction::Cut, 0.1);
    acid.filterCutoff = 50;
    acid.filterResonance = 110;
    // The filter starts open at 60 and closes to 28 within half a second. At 50.4 ticks per second
    // the points fall at about 7.6 and 25.2 ticks, so they have to go through kit.ticks and not be
    // written as seconds.
    acid.filterEnvelope.points = {{0, 60}, {kit.ticks(0.15), 36}, {kit.ticks(0.5), 28}};
    s.roles.bass = Add(s, acid);
    Instrument choir = kit.Held("choir", Tone(Wave::Choir, 60, 0.5, 3, 0.5),
                                kit.Adsr(0.6, 0.8, 50, 1.0), NewNoteAction::NoteOff, 1.0);
    // Chords may repeat a note while its earlier copy is still in its one second release. The
    // duplicate check releases such a copy, which keeps the same pitch from stacking up in
    // background voices.
    choir.dct = DuplicateCheck::Note;
    choir.dca = DuplicateAction::NoteOff;
    s.roles.chord = Add(s, choir);
    s.roles.arp = Add(s, kit.Ringing("ember", synth::Bell(72, 2.0, 0.8, false), 0.4));
    Instrument lead = kit.Held("fm lead", synth::FmLoop(72, 1, 1.4, 0.02, 32000),
                               kit.Adsr(0.01, 0.3, 48, 0.3), NewNoteAction::NoteFade, 0.3);
    lead.filterCutoff = 90;
    lead.filterResonance = 40;
    s.roles.lead = Add(s, lead);
    s.mix.chord = 24;
    s.mix.lead = 44;
    // The sweep flag, last in a row, is set in this song alone and goes with the filtered bass.
    // The flags before it have to be written out even when false, because the arguments are
    // positional.
    s.mix.bass = 50;
    // clang-format off
    s.sections = {
        S(8, 0, 1, 2, 0, false, 0, false, false, true),
        S(8, 0, 2, 2, 0, false, 0, true, false, true),
        S(16, 1, 2, 2, 1, false, 1, true),
        S(8, 0, 3, 2, 0, true, 0, false, false, true),
        S(16, 1, 3, 2, 1, true, 2, true),
        S(8, 2, 0, 1, 1, true, 0),
        S(8, 0, 2, 2, 0, false, 0, true, false, true),
        S(16, 1, 3, 2, 1, false, 1, true),
        S(16, 1, 3, 2, 1, true, 3, true),
        S(8, 0, 1, 2, 0, false, 0, false, false, true),
    };
    // clang-format on
    return s;
}

// 5: short and sparse; a lonely piano-like voice, slow pads and a heartbeat kick.
SongSheet BecomeSilence() {
    SongSheet s;
    s.title = "We Have Become Silence";
    s.fileName = "orv-5.it";
    s.format = Format::It;
    s.seconds = 132;
    s.key = 35;
    s.scale = kAeolian;
    s.sevenths = true;
    // Two progressions only, so prog may be 0 or 1 in the rows below; copying in a row from
    // another song that uses 2 would point past the end.
    s.progressions = {{1, 6, 4, 5}, {6, 4, 1, 7}};
    // Two kicks close together on rows 0 and 3, then silence for the rest of the bar, make the
    // heartbeat.
    s.kick = "x..x............";
    s.snare = "........o.......";
    s.hat = "....g.......g...";
    s.lightKick = "x..x............";
    // Written out as sixteen rests, because a pattern left unset would keep the default of the
    // sheet instead.
    s.lightHat = "................";
    s.bassRiff = "R...............";
    s.arpPattern = "0.1.2.3.4.3.2.1.";
    s.arpPitch = 59;
    // Two octaves and a fifth above the key (35 + 31); the arpeggio lies seven semitones lower at
    // 59.
    s.leadPitch = 66;
    s.leadDensity = 0.25;
    s.echoDelay = 8;
    s.seed = 505;
    // 72 / 2.5 = 28.8 ticks per second, so the 1.5 second attack of the pad is spread over about
    // 43 ticks.
    InstrumentKit kit(72 / 2.5);
    synth::KickParams kp;
    kp.startHz = 90;
    kp.endHz = 40;
    kp.decay = 0.3;
    kp.click = 0.1;
    s.roles.kick = Add(s, kit.OneShot("heartbeat", synth::Kick(kp, 51)));
    synth::SnareParams sp;
    sp.tone = 0.1;
    sp.brightness = 0.1;
    sp.decay = 0.2;
    s.roles.snare = Add(s, kit.OneShot("breath", synth::Snare(sp, 52)));
    s.roles.hat = Add(s, kit.OneShot("tick", synth::HiHat(0.02, 0.2, 53)));
    // No crash role is filled before the bass. This song and SleepInATomb are the two without one,
    // and they are also the two whose section rows never ask for a fill.
    s.roles.bass = Add(s, kit.Held("sub", Tone(Wave::Sine, 36, 0.05, 1, 0.5),
                                   kit.Adsr(0.05, 1.5, 40, 0.8), NewNoteAction::NoteOff, 0.8));
    Instrument pad = kit.Held("grey pad", Tone(Wave::Triangle, 60, 0.7, 3, 0.3),
                              kit.Adsr(1.5, 1.0, 48, 2.0), NewNoteAction::NoteOff, 2.0);
    // With a two second release, a repeated chord note would sound on top of its older copy; here
    // the older copy is faded instead of released as in the choir of BurningChamber.
    pad.dct = DuplicateCheck::Note;
    pad.dca = DuplicateAction::NoteFade;
    s.roles.chord = Add(s, pad);
    s.roles.arp =
        Add(s, kit.Ringing("felt piano", synth::Pluck(60, 1.6, 0.999, 0.25, true, 54), 1.0));
    s.roles.lead = Add(s, kit.Ringing("glass", synth::Bell(72, 1.0, 2.0, true), 1.0));
    s.mix.arp = 30;
    s.mix.chord = 26;
    s.mix.lead = 46;
    s.mix.kick = 48;
    // clang-format off
    s.sections = {
        S(4, 0, 1, 1, 0, true, 0),
        S(8, 0, 1, 1, 1, true, 0),
        S(8, 0, 2, 1, 1, false, 1),
        S(4, 1, 0, 0, 1, true, 0),
        S(8, 1, 2, 1, 1, true, 2),
        S(4, 0, 0, 0, 0, true, 0),
    };
    // clang-format on
    return s;
}

// 6: rain on stone; a broken beat under strings and a doubled, echoing lead (18 channels).
SongSheet StoneBeneathRain() {
    SongSheet s;
    s.title = "Stone Beneath Rain";
    s.fileName = "orv-6.it";
    s.format = Format::It;
    s.seconds = 248;
    s.key = 42;
    s.scale = kDorian;
    s.progressions = {{1, 4, 1, 4}, {6, 7, 1, 1}, {4, 5, 6, 5}};
    // Kick and snare run over two bars, 32 rows, while the hat and bass repeat every 16, so the
    // beat varies above a steady pulse.
    s.kick = "x.....x...x.....x.x.......x...x.";
    s.snare = "....x..g.g..x..g....x..g.g..x.xg";
    s.hat = "xgxgxgxgxgxgxgxO";
    s.lightKick = "x.........x.....";
    s.lightHat = "x...x...x...x...";
    s.bassRiff = "R.....R.r.5...O.";
    s.arpPattern = "0.2.1.3.";
    s.arpPitch = 66;
    s.leadPitch = 66;
    s.leadDensity = 0.4;
    s.echoDelay = 4;
    s.harmony = true;
    s.chordVoices = 4;
    // Goes with the layer role and its mix level below; of the ten songs, this one and
    // ForsakenByTheDawn set all three.
    s.layerChords = true;
    s.seed = 606;
    InstrumentKit kit(92 / 2.5);
    synth::KickParams kp;
    kp.decay = 0.3;
    s.roles.kick = Add(s, kit.OneShot("kick", synth::Kick(kp, 61)));
    synth::SnareParams sp;
    sp.toneHz = 220;
    s.roles.snare = Add(s, kit.OneShot("break snare", synth::Snare(sp, 62)));
    s.roles.hat = Add(s, kit.OneShot("hat", synth::HiHat(0.03, 0.5, 63)));
    s.roles.openHat = Add(s, kit.OneShot("open hat", synth::HiHat(0.25, 0.5, 64)));
    s.roles.crash = Add(s, kit.OneShot("crash", synth::Crash(1.2, 65), 44));
    s.roles.bass = Add(s, kit.Held("round bass", Tone(Wave::Square, 36, 0.05, 1, 0.15),
                                   kit.Adsr(0.01, 0.4, 44, 0.15), NewNoteAction::NoteOff, 0.2));
    // Strings and mist both rise slowly, but the mist takes 1.5 seconds against 0.8, so the layer
    // comes in behind the chord.
    s.roles.chord = Add(s, kit.Held("strings", Tone(Wave::Saw, 60, 0.5, 3, 0.2),
                                    kit.Adsr(0.8, 1.0, 48, 1.2), NewNoteAction::NoteOff, 1.2));
    s.roles.layer = Add(s, kit.Held("mist", Tone(Wave::Choir, 72, 0.5, 2, 0.4),
                                    kit.Adsr(1.5, 1.0, 40, 1.5), NewNoteAction::NoteFade, 1.5));
    s.roles.arp = Add(s, kit.Ringing("drops", synth::Pluck(72, 0.5, 0.995, 0.7, false, 66), 0.3));
    s.roles.lead = Add(s, kit.Held("flute", Tone(Wave::Triangle, 72, 0.3, 2, 0.5),
                                   kit.Adsr(0.08, 0.5, 50, 0.4), NewNoteAction::NoteFade, 0.4));
    // The upper limit of 9000 stays below 11025, half of the 22050 sample rate, above which a
    // sample cannot hold any sound. Raising the limit further means raising the rate as well.
    s.roles.drone = Add(s, kit.Held("rain", synth::NoiseLoop(1.2, 2500, 9000, 22050, 67),
                                    kit.Adsr(2.0, 1.0, 44, 2.0), NewNoteAction::NoteOff, 2.0));
    // With four chord voices and a second instrument doubling them, chord and layer are kept low
    // so that the lead at 40 stays in front.
    s.mix.chord = 22;
    s.mix.layer = 18;
    s.mix.lead = 40;
    s.mix.drone = 30;
    // clang-format off
    s.sections = {
        S(8, 0, 0, 1, 1, false, 0, false, true),
        S(8, 0, 1, 1, 1, true, 0, true, true),
        S(16, 0, 2, 2, 1, false, 1, true, true),
        S(8, 1, 2, 2, 1, true, 2, true, true),
        S(8, 2, 0, 1, 1, true, 0, false, true),
        S(16, 0, 2, 2, 1, false, 1, true, true),
        S(8, 1, 3, 2, 1, true, 2, true, true),
        S(8, 1, 3, 2, 1, true, 3, true, true),
        S(8, 2, 1, 1, 1, true, 0, false, true),
    };
    // clang-format on
    return s;
}

// 7: hypnotic, driving trance that never stops: the ending turns back into the main loop.
SongSheet Vortex() {
    SongSheet s;
    s.title = "Vortex";
    s.fileName = "orv-7.xm";
    s.format = Format::Xm;
    s.doubleLowEnd = true;
    s.seconds = 366;
    // Five ticks per row instead of a slower grid: at 46 ticks per second a row lasts about 0.11
    // seconds.
    s.speed = 5;
    s.key = 43;
    s.scale = kAeolian;
    s.progressions = {{1, 1, 6, 7}, {1, 6, 3, 7}, {4, 4, 6, 5}};
    s.kick = "x...x...x...x...";
    s.snare = "....x.......x...";
    s.hat = "..x...x...x...x...x...x...x..xx.";
    s.lightKick = "x...x...x...x...";
    s.lightHat = "..o...o...o...o.";
    // The same four characters four times, leaving rows 0, 4, 8 and 12 empty. Those are the rows
    // of the kick, so bass and kick never start together.
    s.bassRiff = ".rR..rR..rR..rR.";
    // Attacks every three rows at 0, 3, 6, 9 and 12, then one at 14. Four groups of three fill 12
    // rows and two pairs fill the other four, which brings the rhythm back to the bar line.
    s.stabRhythm = "x-.x-.x-.x-.x-x-";
    s.arpPattern = "0124";
    s.arpPitch = 67;
    s.leadPitch = 67;
    s.leadDensity = 0.6;
    s.echoDelay = 3;
    s.seed = 707;
    // Two full bars of 16 rows. This is also the one song that sets loopBackTo, after its section
    // table; counted from 0 like the progressions, it points at the second row, so the eight-bar
    // opening is heard once.
    s.tailRows = 32;
    InstrumentKit kit(115 / 2.5);
    synth::KickParams kp;
    kp.drive = 2.2;
    kp.decay = 0.22;
    s.roles.kick = Add(s, kit.OneShot("pump kick", synth::Kick(kp, 71)));
    s.roles.snare = Add(s, kit.OneShot("clap", synth::Clap(72)));
    s.roles.hat = Add(s, kit.OneShot("off hat", synth::HiHat(0.07, 0.9, 73)));
    s.roles.crash = Add(s, kit.OneShot("crash", synth::Crash(1.3, 74), 44));
    s.roles.bass = Add(s, kit.Held("rolling bass", Tone(Wave::Saw, 36, 0.05, 1, 0.25),
                                   kit.Adsr(0, 0.15, 30, 0.05), NewNoteAction::Cut, 0.05));
    s.roles.stab = Add(s, kit.Held("supersaw", Tone(Wave::Saw, 60, 0.5, 4, 0.3),
                                   kit.Adsr(0, 0.25, 28, 0.12), NewNoteAction::NoteOff, 0.1));
    // The sustain level of 0 lets each note die after 0.12 seconds although the sample loops, so a
    // held tone behaves like a plucked one.
    s.roles.arp = Add(s, kit.Held("arp", Tone(Wave::Square, 72, 0.02, 1, 0.4, 22050, false),
                                  kit.Adsr(0, 0.12, 0, 0.05), NewNoteAction::Cut, 0.05));
    // Cut instead of the NoteFade that the held leads of the other songs use, so each lead note
    // ends when the next begins.
    s.roles.lead = Add(s, kit.Held("trance lead", Tone(Wave::Saw, 72, 0.4, 3, 0.35),
                                   kit.Adsr(0.01, 0.4, 50, 0.3), NewNoteAction::Cut, 0.3));
    s.mix.chord = 24;
    s.mix.arp = 24;
    s.mix.lead = 40;
    // clang-format off
    s.sections = {
        S(8, 0, 1, 0, 0, true, 0),
        S(16, 0, 2, 2, 0, true, 0, true),
        S(16, 1, 2, 2, 2, true, 1, true),
        S(16, 0, 3, 2, 2, false, 2, true),
        S(8, 2, 0, 1, 1, true, 0),
        S(16, 2, 1, 2, 2, true, 0, true),
        S(16, 1, 3, 2, 2, true, 1, true),
        S(16, 0, 3, 2, 2, true, 3, true),
        S(8, 0, 1, 2, 0, true, 0),
        S(16, 1, 2, 2, 2, true, 2, true),
        S(16, 2, 3, 2, 2, true, 3, true),
        S(16, 1, 3, 2, 2, true, 1, true),
        S(16, 0, 2, 2, 0, true, 0, true),
    };
    // clang-format on
    s.loopBackTo = 1;
    return s;
}

// 8: a slow, heavy march in three over a wasteland drone; toms, brass and chains.
SongSheet WardenOfWastes() {
    SongSheet s;
    s.title = "Warden Of Wastes";
    s.fileName = "orv-8.xm";
    s.format = Format::Xm;
    s.doubleLowEnd = true;
    s.seconds = 171;
    // Three beats of four rows make 12 rows per bar. Every rhythm string here is therefore 12
    // long, or 24 for two bars in the kick, or 6 for half a bar in the arpeggio.
    s.beatsPerBar = 3;
    s.key = 37;
    s.scale = kPhrygianDominant;
    s.progressions = {{1, 1, 2, 1}, {4, 2, 1, 1}, {6, 7, 2, 1}};
    // The first bar has kicks on rows 0 and 6; the second adds rows 8 and 10 to lead back into the
    // start.
    s.kick = "x.....x.....x.....x.x.x.";
    s.snare = "....x...x.x.";
    s.hat = "x.x.x.x.x.x.";
    s.lightKick = "x...........";
    s.lightHat = "x...x...x...";
    s.bassRiff = "R.....R.r.5.";
    s.arpPattern = "0.1.2.";
    s.arpPitch = 61;
    s.leadPitch = 61;
    s.leadDensity = 0.4;
    s.leadSlides = true;
    s.seed = 808;
    // Three whole bars of 12 rows. A value carried over from a song in four, such as 32, would end
    // in the middle of a bar.
    s.tailRows = 36;
    // 80 / 2.5 = 32 ticks per second, so the drone's two second attack takes 64 ticks.
    InstrumentKit kit(80 / 2.5);
    synth::KickParams kp;
    kp.startHz = 100;
    kp.decay = 0.45;
    kp.drive = 2.5;
    s.roles.kick = Add(s, kit.OneShot("war drum", synth::Kick(kp, 81)));
    synth::SnareParams sp;
    sp.toneHz = 150;
    sp.tone = 0.7;
    sp.decay = 0.25;
    s.roles.snare = Add(s, kit.OneShot("field snare", synth::Snare(sp, 82)));
    s.roles.hat = Add(s, kit.OneShot("chain", synth::HiHat(0.05, 0.2, 83)));
    s.roles.crash = Add(s, kit.OneShot("gong", synth::Metal(90, 2.0, 84), 52));
    s.roles.tom = Add(s, kit.OneShot("tom", synth::Tom(90, 85)));
    s.roles.bass = Add(s, kit.Held("low brass", Tone(Wave::Saw, 36, 0.05, 1, 0.15),
                                   kit.Adsr(0.05, 0.6, 44, 0.2), NewNoteAction::Cut, 0.2));
    // Basses are built at base pitch 36 and chords at 60, two octaves higher, nearer to the notes
    // each of them plays.
    s.roles.chord = Add(s, kit.Held("horns", Tone(Wave::Saw, 60, 0.4, 2, 0.15),
                                    kit.Adsr(0.3, 0.6, 46, 0.6), NewNoteAction::NoteOff, 0.6));
    s.roles.arp = Add(s, kit.Ringing("harp", synth::Pluck(60, 0.9, 0.997, 0.5, false, 86), 0.3));
    Instrument lead = kit.Held("war horn", Tone(Wave::Pulse25, 60, 0.3, 2, 0.25),
                               kit.Adsr(0.12, 0.5, 52, 0.4), NewNoteAction::NoteFade, 0.4);
    lead.vibrato = {0, 30, 3, 10};
    s.roles.lead = Add(s, lead);
    // Low noise is enough for wind: the limit of 600 needs far less than the 11025 sample rate,
    // which also keeps the sample small.
    s.roles.drone = Add(s, kit.Held("waste wind", synth::NoiseLoop(1.0, 80, 600, 11025, 87),
                                    kit.Adsr(2.0, 1.0, 48, 1.5), NewNoteAction::NoteOff, 1.5));
    s.mix.chord = 28;
    s.mix.lead = 46;
    // clang-format off
    s.sections = {
        S(4, 0, 0, 1, 0, false, 0, false, true),
        S(8, 0, 1, 1, 1, false, 0, true, true),
        S(8, 0, 2, 2, 1, true, 1, true, true),
        S(8, 1, 2, 2, 1, false, 2, true),
        S(8, 2, 3, 2, 1, true, 3, true),
        S(4, 0, 0, 1, 1, false, 0, false, true),
        S(8, 0, 2, 2, 1, true, 1, true, true),
        S(8, 1, 3, 2, 1, true, 2, true),
        S(8, 2, 3, 2, 1, true, 3, true),
        S(4, 0, 1, 1, 1, false, 0, false, true),
    };
    // clang-format on
    return s;
}

// 9: a dark lullaby in six-eight; a music box over a choir, soft drums like a slow pulse.
SongSheet SleepInATomb() {
    SongSheet s;
    s.title = "Sleep In A Tomb";
    s.fileName = "orv-9.xm";
    s.format = Format::Xm;
    s.doubleLowEnd = true;
    s.seconds = 240;
    s.speed = 8;
    // Six rows per beat and two beats make the 12 rows of a bar in six-eight. The kick falls on
    // row 0 and the snare on row 6, the start of the second beat.
    s.rowsPerBeat = 6;
    s.beatsPerBar = 2;
    s.key = 45;
    s.scale = kHarmonicMinor;
    s.progressions = {{1, 1, 4, 5}, {6, 4, 5, 1}, {1, 7, 6, 5}};
    s.kick = "x...........";
    s.snare = "......x.....";
    s.hat = "x.o.o.x.o.o.";
    s.lightKick = "x...........";
    s.lightHat = "......o.....";
    s.bassRiff = "R.....5.....";
    // Six steps of two rows each fill exactly one bar, so the figure starts afresh on every
    // downbeat.
    s.arpPattern = "024202";
    s.arpRows = 2;
    s.arpPitch = 69;
    s.leadPitch = 69;
    s.leadDensity = 0.35;
    s.echoDelay = 6;
    s.seed = 909;
    // Three bars of 12 rows, as in WardenOfWastes, though the bars are divided differently.
    s.tailRows = 36;
    // 40 ticks per second. The section rows add up to 92 bars, which is 1104 rows or 8832 ticks at
    // speed 8, about 221 seconds before the tail; adding or removing a section shifts this away
    // from the length given in seconds.
    InstrumentKit kit(100 / 2.5);
    synth::KickParams kp;
    kp.startHz = 80;
    kp.decay = 0.3;
    kp.click = 0.05;
    s.roles.kick = Add(s, kit.OneShot("muffled kick", synth::Kick(kp, 91)));
    synth::SnareParams sp;
    sp.tone = 0.2;
    sp.brightness = 0.15;
    s.roles.snare = Add(s, kit.OneShot("shaker", synth::Snare(sp, 92), 40));
    s.roles.hat = Add(s, kit.OneShot("tick", synth::HiHat(0.025, 0.6, 93)));
    s.roles.bass = Add(s, kit.Held("soft bass", Tone(Wave::Triangle, 36, 0.05, 1, 0.4),
                                   kit.Adsr(0.02, 1.0, 36, 0.4), NewNoteAction::Cut, 0.4));
    s.roles.chord = Add(s, kit.Held("crypt choir", Tone(Wave::Choir, 60, 0.6, 3, 0.45),
                                    kit.Adsr(1.0, 1.0, 46, 1.2), NewNoteAction::NoteOff, 1.2));
    s.roles.arp = Add(s, kit.Ringing("music box", synth::Bell(84, 4.0, 1.2, false), 0.6));
    // Attack 0 and a low sustain of 20 make the looped tone strike and then sink over 0.8 seconds,
    // close to a struck bar.
    Instrument lead = kit.Held("celesta", synth::FmLoop(72, 3, 0.8, 0.02, 22050),
                               kit.Adsr(0, 0.8, 20, 0.5), NewNoteAction::NoteFade, 0.5);
    lead.vibrato = {0, 50, 3, 8};
    s.roles.lead = Add(s, lead);
    // The drums are lowered too, with the snare at 30, so that the soft pulse stays under the
    // music box.
    s.mix.chord = 24;
    s.mix.arp = 24;
    s.mix.kick = 44;
    s.mix.snare = 30;
    // clang-format off
    s.sections = {
        S(4, 0, 0, 1, 0, true, 0),
        S(8, 0, 1, 1, 1, true, 0),
        S(16, 0, 1, 2, 1, false, 1),
        S(8, 1, 2, 2, 1, true, 2),
        S(8, 2, 1, 1, 1, true, 0),
        S(16, 0, 2, 2, 1, false, 1),
        S(8, 1, 2, 2, 1, true, 2),
        S(8, 2, 2, 2, 1, true, 3),
        S(8, 0, 1, 1, 1, true, 0),
        S(8, 0, 0, 0, 1, true, 0),
    };
    // clang-format on
    return s;
}

// 10: the finale; strings and choir in full, a harmonised lead, toms and crashes (20 channels).
SongSheet ForsakenByTheDawn() {
    SongSheet s;
    s.title = "Forsaken By The Dawn";
    s.fileName = "orv-10.xm";
    s.format = Format::Xm;
    s.doubleLowEnd = true;
    s.seconds = 224;
    s.key = 41;
    s.scale = kAeolian;
    s.progressions = {{1, 6, 3, 7}, {4, 1, 5, 5}, {6, 4, 1, 5}};
    s.kick = "x.....x.x.......x.....x.x...x...";
    s.snare = "....x.......x.......x.......x..g";
    s.hat = "x.x.x.x.x.x.x.xO";
    s.lightKick = "x.......x.......";
    s.bassRiff = "R.R.R.R.r.r.5.b.";
    // The figure is written twice to fill a bar: eight steps of two rows are 16 rows.
    s.arpPattern = "01230123";
    s.arpRows = 2;
    s.arpPitch = 65;
    s.leadPitch = 65;
    s.leadDensity = 0.45;
    s.leadSlides = true;
    s.echoDelay = 3;
    s.harmony = true;
    s.chordVoices = 4;
    s.layerChords = true;
    s.seed = 1010;
    // 110 / 2.5 = 44 ticks per second, used by each envelope below.
    InstrumentKit kit(110 / 2.5);
    synth::KickParams kp;
    kp.drive = 1.8;
    s.roles.kick = Add(s, kit.OneShot("kick", synth::Kick(kp, 101)));
    synth::SnareParams sp;
    sp.decay = 0.25;
    sp.toneHz = 180;
    s.roles.snare = Add(s, kit.OneShot("epic snare", synth::Snare(sp, 102)));
    s.roles.hat = Add(s, kit.OneShot("hat", synth::HiHat(0.04, 0.6, 103)));
    s.roles.openHat = Add(s, kit.OneShot("open hat", synth::HiHat(0.22, 0.6, 104)));
    s.roles.crash = Add(s, kit.OneShot("crash", synth::Crash(1.5, 105), 48));
    s.roles.tom = Add(s, kit.OneShot("tom", synth::Tom(120, 106)));
    s.roles.bass = Add(s, kit.Held("cello bass", Tone(Wave::Saw, 36, 0.3, 2, 0.2),
                                   kit.Adsr(0.02, 0.5, 44, 0.2), NewNoteAction::Cut, 0.2));
    Instrument strings = kit.Held("dawn strings", Tone(Wave::Saw, 60, 0.5, 3, 0.22),
                                  kit.Adsr(0.6, 1.0, 50, 1.0), NewNoteAction::NoteOff, 1.0);
    // Vibrato goes on before Add, since the sheet receives a copy of the instrument as it is at
    // that moment.
    strings.vibrato = {0, 80, 3, 12};
    s.roles.chord = Add(s, strings);
    // Slower to rise than the strings (1.0 against 0.6 seconds) and mixed lower, 20 against 24, so
    // it thickens the chords without covering them.
    s.roles.layer = Add(s, kit.Held("choir", Tone(Wave::Choir, 60, 0.5, 3, 0.45),
                                    kit.Adsr(1.0, 1.0, 44, 1.2), NewNoteAction::NoteOff, 1.2));
    s.roles.arp = Add(s, kit.Ringing("harp", synth::Pluck(72, 0.8, 0.996, 0.6, false, 107), 0.3));
    Instrument lead = kit.Held("solo", Tone(Wave::Pulse25, 72, 0.3, 2, 0.3),
                               kit.Adsr(0.03, 0.5, 50, 0.3), NewNoteAction::NoteFade, 0.3);
    lead.vibrato = {0, 40, 3, 14};
    s.roles.lead = Add(s, lead);
    // A pitched sine pair serves as the drone here, where the other three songs with this role use
    // a noise loop.
    s.roles.drone = Add(s, kit.Held("dark", Tone(Wave::Sine, 48, 0.5, 2, 0.5),
                                    kit.Adsr(2.0, 1.0, 40, 2.0), NewNoteAction::NoteOff, 2.0));
    s.mix.chord = 24;
    s.mix.layer = 20;
    s.mix.arp = 24;
    s.mix.lead = 40;
    s.mix.drone = 28;
    // clang-format off
    s.sections = {
        S(8, 0, 0, 1, 1, true, 0, false, true),
        S(8, 0, 1, 1, 1, true, 0, true, true),
        S(16, 0, 2, 2, 1, false, 1, true),
        S(8, 1, 2, 2, 1, true, 2, true),
        S(8, 2, 0, 1, 1, true, 0, false, true),
        S(16, 0, 3, 2, 1, true, 1, true),
        S(8, 1, 3, 2, 1, true, 2, true),
        S(16, 2, 3, 2, 1, true, 3, true),
        S(8, 0, 1, 1, 1, true, 0, false, true),
    };
    // clang-format on
    return s;
}

}  // namespace

// Returns the songs in track order, matching the numbers in their file names: index 0 is orv-1 and
// index 9 is orv-10. Each call synthesizes every sample again, and the braced list copies the
// finished sheets into the vector, so call it once and keep the result. A new song has to be added
// to this list to become part of the album, with a file name and seed of its own.
std::vector<SongSheet> AlbumSongs() {
    return {SilentVessel(),  EmbersSteelThorns(), NightCrawl(), BurningChamber(),
            BecomeSilence(), StoneBeneathRain(),  Vortex(),     WardenOfWastes(),
            SleepInATomb(),  ForsakenByTheDawn()};
}

}  // namespace hollow::mod
