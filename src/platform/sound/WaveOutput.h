#pragma once
// The entry point of the playback module (see WaveOutput.cpp): plays a checked wave file to
// its end, or returns false with the error text the player raises.
#include "platform/MediaPlayer.h"

using TarvoloPlayWave = bool (*)(const QString& file, const platform::TMediaPlayer::WaveInfo& wave, double seconds,
                                 QString& error);
extern "C" bool tarvolo_play_wave(const QString& file, const platform::TMediaPlayer::WaveInfo& wave, double seconds,
                                  QString& error);
