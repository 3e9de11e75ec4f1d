# SPDX-License-Identifier: GPL-3.0-or-later
"""The noise loop: a tape-like noise floor synthesised in the frequency domain.

Building the whole loop as one inverse FFT makes it exactly periodic, so its last
sample flows into its first and the loop has no click."""

import struct

import numpy as np

RATE = 44100
FRAMES = 286511
RMS_DBFS = -24.0
PEAK_LIMIT = 10 ** (-7.0 / 20.0)


def spectrum(f):
    f = np.maximum(f, 1e-3)
    pink = (1000.0 / np.maximum(f, 40.0)) ** 0.5               # -3 dB per octave above 40 Hz
    shelf = 1.0 + (10 ** (3.5 / 20) - 1) * f ** 2 / (f ** 2 + 4500.0 ** 2)  # gentle tape-hiss lift
    low_cut = (f / 22.0) ** 2 / np.sqrt(1 + (f / 22.0) ** 4)     # nothing below the rumble
    high_cut = 1.0 / np.sqrt(1 + (f / 16000.0) ** 6)            # head and electronics roll-off
    rumble = 1.0 + 0.8 * np.exp(-np.log(f / 45.0) ** 2 / (2 * 0.45 ** 2))  # broad, no tones
    return pink * shelf * low_cut * high_cut * rumble


def make_loop(seed=1031):
    rng = np.random.default_rng(seed)
    bins = FRAMES // 2 + 1
    f = np.arange(bins) * RATE / FRAMES
    coeffs = (rng.standard_normal(bins) + 1j * rng.standard_normal(bins)) * spectrum(f)
    coeffs[0] = 0.0
    x = np.fft.irfft(coeffs, n=FRAMES)
    x *= 10 ** (RMS_DBFS / 20.0) / np.sqrt(np.mean(x ** 2))
    # Rare crests are rounded off smoothly rather than clipped.
    over = np.abs(x) > PEAK_LIMIT * 0.8
    knee = PEAK_LIMIT * 0.8
    x[over] = np.sign(x[over]) * (knee + (PEAK_LIMIT - knee) * np.tanh((np.abs(x[over]) - knee) / (PEAK_LIMIT - knee)))
    return x


def wav_bytes(x):
    full = 2 ** 23 - 1
    q = np.clip(np.rint(x * full), -full - 1, full).astype("<i4")
    raw = q.tobytes()
    data = np.frombuffer(raw, np.uint8).reshape(-1, 4)[:, :3].tobytes()
    pad = b"\0" if len(data) % 2 else b""
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 3, 3, 24)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data + pad
    return b"RIFF" + struct.pack("<I", len(body)) + body
