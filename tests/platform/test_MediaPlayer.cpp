// The sound player: header checks with their errors, and playback through a replaceable
// backend (the default one needs an audio device, which a test machine may lack).
#include "platform/MediaPlayer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMediaDevices>
#include <QAudioDevice>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>

using platform::EMCIDeviceError;
using platform::TMediaPlayer;

namespace {

// The cast keeps the low 16 bits, so a tag such as 0xFFFE, too large for a signed 16-bit number,
// is stored unchanged.
QByteArray le16(int v) {
  QByteArray b(2, 0);
  qToLittleEndian<quint16>(quint16(v), b.data());
  return b;
}
// Takes 64 bits so that container sizes and the product of rate and frame size can be passed
// without overflow on the way in. Only the low 32 bits are written.
QByteArray le32(qint64 v) {
  QByteArray b(4, 0);
  qToLittleEndian<quint32>(quint32(v), b.data());
  return b;
}
// A chunk is a four letter name, the body's size and the body, padded to an even length. The size
// leaves out the pad byte: "odd" is stored with size 3 but takes 4 + 4 + 3 + 1 = 12 bytes.
QByteArray chunk(const char* id, const QByteArray& body) {
  QByteArray c = QByteArray(id, 4) + le32(body.size()) + body;
  if (body.size() & 1)
    c += '\0';
  return c;
}
// Builds the 16 byte basic format. For 2 channels, 16 bits and 22050 Hz a frame is 2 * 16 / 8 = 4
// bytes, which gives 88200 bytes a second.
QByteArray fmtBody(int tag, int channels, int rate, int bits) {
  const int align = channels * bits / 8;
  return le16(tag) + le16(channels) + le32(rate) + le32(qint64(rate) * align) + le16(align) + le16(bits);
}
// The size field counts the four letters of the form as well as the chunks, hence the 4. Another
// form gives a well-built RIFF file that is not a wave.
QByteArray riff(const QByteArray& chunks, const char* form = "WAVE") {
  return "RIFF" + le32(chunks.size() + 4) + QByteArray(form, 4) + chunks;
}
// A wave of `frames` frames of silence.
QByteArray wave(int channels, int rate, int bits, int frames, int tag = 1) {
  // Samples of 8 bits are unsigned, so their silence is the middle value 0x80; wider ones are
  // silent at zero. 11025 stereo frames of 16 bits make 44100 data bytes.
  return riff(chunk("fmt ", fmtBody(tag, channels, rate, bits)) +
              chunk("data", QByteArray(frames * channels * bits / 8, bits == 8 ? '\x80' : '\0')));
}

// Gives the message of an EMCIDeviceError, or an empty string when nothing was raised. An
// exception of another type passes through and fails the test.
std::string errorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const EMCIDeviceError& e) {
    return e.what();
  }
  return "";
}

struct Played {
  int count = 0;
  QString file;
  double seconds = 0;
};
// The backend is a plain function without any state of its own, so what it records and whether it
// fails are kept in globals that SetUp resets.
Played g_played;
bool g_backendFails = false;
void recordingBackend(const QString& file, double seconds) {
  // Records the call before it may raise, so a failing call is counted too.
  ++g_played.count;
  g_played.file = file;
  g_played.seconds = seconds;
  if (g_backendFails)
    throw EMCIDeviceError("device busy");
}

class MediaPlayerTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_played = Played();
    g_backendFails = false;
    TMediaPlayer::setBackend(recordingBackend);
  }
  // Takes the recording backend out again, so tests outside this fixture do not end up using it.
  void TearDown() override { TMediaPlayer::setBackend(nullptr); }
  // The file closes when f goes out of scope on return, so the data is written out before the
  // caller opens the path. The folder is removed along with the fixture.
  QString write(const QString& name, const QByteArray& data) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return path;
  }
  QTemporaryDir dir;
};

TEST_F(MediaPlayerTest, OpenReadsTheHeaderAndPlayWaitsThroughTheBackend) {
  const QString file = write("go.wav", wave(2, 22050, 16, 11025)); // half a second
  TMediaPlayer player;
  player.FileName = file;
  player.Open();
  // 11025 frames at 22050 a second are half a second, and the backend must later be given the same
  // length.
  EXPECT_DOUBLE_EQ(player.Length(), 0.5);
  player.Wait = true;
  player.Play();
  EXPECT_EQ(g_played.count, 1);
  EXPECT_EQ(g_played.file, file);
  EXPECT_DOUBLE_EQ(g_played.seconds, 0.5);
}

TEST_F(MediaPlayerTest, HeaderFactsOfPlayableFormats) {
  struct Case {
    QByteArray data;
    int tag, channels, rate, bits;
    double seconds;
  };
  // Extensible format: the sub-format GUID starts with the real tag.
  QByteArray ext = fmtBody(0xFFFE, 2, 48000, 24) + le16(22) + le16(24) + le32(3) + le16(1) +
                   QByteArray::fromHex("000000001000800000aa00389b71");
  // Lengths follow from data bytes, frame size and rate. The 24 bit stereo case has 6 bytes a
  // frame, so 48000 * 6 bytes last 1 second. The case with data first has 200 / 2 = 100 frames at
  // 100 Hz, also 1 second. The last one counts the 500 bytes present, not the 100000 claimed, and
  // gives 0.5.
  const Case cases[] = {
    {wave(1, 8000, 8, 8000), 1, 1, 8000, 8, 1.0},
    {wave(2, 44100, 16, 4410), 1, 2, 44100, 16, 0.1},
    {wave(1, 48000, 32, 24000, 3), 3, 1, 48000, 32, 0.5},
    {riff(chunk("fmt ", ext) + chunk("data", QByteArray(48000 * 6, 0))), 1, 2, 48000, 24, 1.0},
    // Chunks the player does not know are skipped, also of odd size; data may come first.
    {riff(chunk("LIST", "odd") + chunk("data", QByteArray(200, 0)) + chunk("fmt ", fmtBody(1, 1, 100, 16))),
     1, 1, 100, 16, 1.0},
    // A data chunk that claims more than the file holds plays what there is.
    {riff(chunk("fmt ", fmtBody(1, 1, 1000, 8))) + "data" + le32(100000) + QByteArray(500, '\x80'),
     1, 1, 1000, 8, 0.5},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The number is raised while the file name is made, so messages count from 1: the first case
    // is reported as 1 though its file is f0.wav.
    const TMediaPlayer::WaveInfo w = TMediaPlayer::readWaveHeader(write(QString("f%1.wav").arg(n++), c.data));
    EXPECT_EQ(w.formatTag, c.tag) << n;
    EXPECT_EQ(w.channels, c.channels) << n;
    EXPECT_EQ(w.sampleRate, c.rate) << n;
    EXPECT_EQ(w.bitsPerSample, c.bits) << n;
    EXPECT_DOUBLE_EQ(w.seconds(), c.seconds) << n;
  }
}

TEST_F(MediaPlayerTest, FilesThatAreNotPlayableWavesRaiseOnOpen) {
  struct Case {
    const char* name;
    QByteArray data;
    const char* reason;
  };
  // Where a case is about one bad value, the rest of its header is valid, so the check named in
  // the reason is the one that must stop it. A rate of 0, for instance, comes with a supported tag
  // and sample size.
  const Case cases[] = {
    {"empty.wav", QByteArray(), "not a wave file (no RIFF/WAVE header)"},
    {"text.wav", "just some text, long enough", "not a wave file (no RIFF/WAVE header)"},
    {"avi.wav", riff(chunk("fmt ", fmtBody(1, 1, 8000, 8)), "AVI "), "not a wave file (no RIFF/WAVE header)"},
    {"nofmt.wav", riff(chunk("data", QByteArray(10, 0))), "not a wave file (no format chunk)"},
    {"nodata.wav", riff(chunk("fmt ", fmtBody(1, 1, 8000, 8))), "not a wave file (no data chunk)"},
    {"short.wav", riff(chunk("fmt ", QByteArray(10, 0)) + chunk("data", "x")), "format chunk too short"},
    {"adpcm.wav", riff(chunk("fmt ", fmtBody(2, 1, 8000, 4)) + chunk("data", "xx")), "other than PCM or float"},
    {"bits.wav", riff(chunk("fmt ", fmtBody(1, 1, 8000, 12)) + chunk("data", "xx")), "other than PCM or float"},
    {"rate.wav", riff(chunk("fmt ", fmtBody(1, 1, 0, 16)) + chunk("data", "xx")), "inconsistent format chunk"},
    {"chans.wav", riff(chunk("fmt ", fmtBody(1, 0, 8000, 16)) + chunk("data", "xx")), "inconsistent format chunk"},
  };
  for (const Case& c : cases) {
    const QString file = write(c.name, c.data);
    TMediaPlayer player;
    player.FileName = file;
    const std::string err = errorOf([&] { player.Open(); });
    // The file name and the reason are looked for separately, so the wording between them is left
    // open.
    EXPECT_NE(err.find("Cannot play \"" + file.toStdString() + "\""), std::string::npos) << c.name << ": " << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << c.name << ": " << err;
    // Nothing is open afterwards.
    EXPECT_EQ(errorOf([&] { player.Play(); }), "The sound device is not open.") << c.name;
  }
  // Checked once after the loop: neither the failed opens nor the refused plays may have reached
  // the backend.
  EXPECT_EQ(g_played.count, 0);
}

TEST_F(MediaPlayerTest, MissingFileRaisesOnOpen) {
  TMediaPlayer player;
  player.FileName = dir.filePath("exit.wav");
  // The whole message is compared here; the folder and the empty name below need only give the
  // same reason.
  EXPECT_EQ(errorOf([&] { player.Open(); }),
            "Cannot play \"" + dir.filePath("exit.wav").toStdString() + "\": the file was not found.");
  player.FileName = dir.path(); // a folder is no file either
  EXPECT_NE(errorOf([&] { player.Open(); }).find("the file was not found"), std::string::npos);
  player.FileName.clear();
  EXPECT_NE(errorOf([&] { player.Open(); }).find("the file was not found"), std::string::npos);
}

TEST_F(MediaPlayerTest, PlayRaisesWhatTheBackendRaises) {
  TMediaPlayer player;
  player.FileName = write("go.wav", wave(1, 8000, 8, 80));
  player.Open();
  // Switched on after Open has succeeded, so the error can come only from playing.
  g_backendFails = true;
  // The message must arrive unchanged, without the file name that errors from Open carry.
  EXPECT_EQ(errorOf([&] { player.Play(); }), "device busy");
}

TEST_F(MediaPlayerTest, DefaultOutputPlaysOrRaisesWithoutADevice) {
  // Undoes what SetUp installed, so this test goes through the player's default output.
  TMediaPlayer::setBackend(nullptr);
  TMediaPlayer player;
  player.FileName = write("beep.wav", wave(1, 8000, 16, 2400)); // 0.3 s
  player.Open();
  // Play then returns only when the sound is over, so the measured time covers the playback.
  player.Wait = true;
  QElapsedTimer t;
  t.start();
  if (QMediaDevices::defaultAudioOutput().isNull()) {
    EXPECT_NE(errorOf([&] { player.Play(); }).find("there is no sound output device"), std::string::npos);
  } else {
    // The sound has 2400 frames at 8000 a second, which is 300 ms. Without an error, Play must be
    // back in under 2800 ms; the rest is margin for starting and stopping the device.
    const std::string err = errorOf([&] { player.Play(); });
    // Either it played to the end (within length and margin), or the device refused clearly.
    if (err.empty())
      EXPECT_LT(t.elapsed(), 300 + 2000 + 500);
    else
      EXPECT_NE(err.find("Cannot play"), std::string::npos) << err;
  }
}

} // namespace
