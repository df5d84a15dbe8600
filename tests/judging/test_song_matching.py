"""Which song a recording is, told from clean renders of the album: what every end-to-end test that
listens relies on. The recordings here are made from those renders, broken as a sound server breaks
a stream that ran empty, or one that lost sound."""

import unittest

import numpy as np

from desk.layout import RATE
from desk.sound import best_matching_song, reference_render, without_dropouts

GAP = int(0.006 * RATE)  # one short period of a busy graph


def with_silences(sound, every, keep=True):
    """The sound with GAP frames of silence every `every` seconds: inserted with nothing lost (the
    server ran dry and then played on), or in place of the sound (keep=False)."""
    pieces, step = [], int(every * RATE)
    for start in range(0, len(sound), step):
        piece = sound[start:start + step]
        pieces += [piece, np.zeros(GAP)] if keep else [np.zeros(GAP), piece[GAP:]]
    return np.concatenate(pieces)


def lead_in(sound, seconds=0.3):
    return np.concatenate([np.zeros(int(seconds * RATE)), sound])


class SongMatchingTest(unittest.TestCase):
    def test_a_recording_is_told_by_its_song(self):
        rng = np.random.default_rng(7)
        song4 = reference_render(4, 8)
        cases = [
            ("song 2, clean", lead_in(reference_render(2, 8)), 2),
            ("song 4, clean", lead_in(song4), 4),
            ("song 4 with a silence of an empty stream every 0.36 s", lead_in(with_silences(song4, 0.36)), 4),
            ("song 4 with sound lost every 0.36 s", lead_in(with_silences(song4, 0.36, keep=False)), 4),
            ("noise", 0.1 * rng.standard_normal(8 * RATE), None),
        ]
        for name, recording, song in cases:
            with self.subTest(name):
                found, scores = best_matching_song(recording)
                self.assertEqual(found, song, f"{name}: {scores}")

    def test_only_inner_silences_are_cut(self):
        sound = np.concatenate([np.zeros(100), np.ones(10), np.zeros(GAP), np.ones(10), np.zeros(3), np.ones(10),
                                np.zeros(100)])
        closed = without_dropouts(sound)
        # The lead-in, the tail and a silence too short to be an underrun stay.
        self.assertEqual(len(closed), len(sound) - GAP)
        self.assertEqual(closed[100:133].tolist(), [1.0] * 20 + [0.0] * 3 + [1.0] * 10)


if __name__ == "__main__":
    unittest.main()
