// The sound source language and its synthesiser: instruments (wave, envelope, vibrato, pitch slide) and
// tracks of notes, mixed to mono 16-bit samples.
//
//   ; comment
//   tempo 132                 beats per minute
//   rate 22050                sample rate (8000 to 48000)
//   loop                      the end wraps onto the start: ringing notes continue at the beginning
//   gain 0.8                  peak level after normalising (0.1 to 1)
//   instrument NAME WAVE [attack=s] [decay=s] [sustain=0..1] [release=s] [volume=0..1] [duty=0..1]
//                        [vibrato=Hz:depth] [slide=semitones]     WAVE: square triangle saw sine noise
//   track NAME: NOTE/BEATS ...   NOTE: c d e f g a b, then # or b, then the octave (a4 = 440 Hz);
//                               r is a rest; NOTE>NOTE glides between two pitches; "| " is ignored
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace tools
{

struct Instrument
{
    enum class Wave
    {
        Square,
        Triangle,
        Saw,
        Sine,
        Noise
    };
    std::string name;
    Wave wave = Wave::Square;
    double attack = 0.005, decay = 0.05, sustain = 0.7, release = 0.08, volume = 0.5, duty = 0.5;
    double vibratoHz = 0, vibratoDepth = 0; // depth in semitones
    double slide = 0;                       // semitones over the note's length
};

struct Note
{
    double startBeat = 0;
    double beats = 0;
    double fromHz = 0, toHz = 0; // 0: rest
};

struct Track
{
    size_t instrument = 0;
    std::vector<Note> notes;
};

class Song
{
public:
    // False with "file:line: reason" in error.
    bool parse(const std::string& text, const std::string& fileName, std::string& error);
    // Renders the whole song, normalised so the loudest sample reaches the gain.
    std::vector<int16_t> render() const;
    int sampleRate() const { return _rate; }
    double seconds() const;

private:
    // Statements: each reads the words after its name and says what is wrong in `why`.
    bool readTempo(std::istringstream& words, std::string& why);
    bool readRate(std::istringstream& words, std::string& why);
    bool readGain(std::istringstream& words, std::string& why);
    bool readLoop(std::istringstream& words, std::string& why);
    bool readInstrument(std::istringstream& words, std::string& why);
    bool readTrack(std::istringstream& words, std::string& why);

    double _tempo = 120;
    int _rate = 22050;
    bool _loop = false;
    double _gain = 0.8;
    std::vector<Instrument> _instruments;
    std::vector<Track> _tracks;
};

// A mono 16-bit PCM RIFF file.
std::string wavFile(const std::vector<int16_t>& samples, int sampleRate);

} // namespace tools
