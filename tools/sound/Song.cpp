/*
 * Reads a song source line by line and synthesises it into samples, then packs samples as a WAV
 * file. Parsing looks up each line's first word in a table and hands the remaining words to one
 * read method, which fills the song's fields. Tracks hold an index into the instrument list, so an
 * instrument has to be declared above the tracks that play it. Rendering only reads those fields:
 * it adds the notes into one float buffer and scales that buffer once at the end, so it belongs
 * after a successful parse.
 */
#include "tools/sound/Song.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace tools
{

namespace
{

constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxSeconds = 120;

// Carriage returns count as blank, so sources with Windows line ends parse the same. A string of
// blanks gives an empty one.
std::string trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return std::string();
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// Accepts a number only if the whole string is used and it lies in lo..hi, both ends included. On
// failure out keeps its old value.
bool toNumber(const std::string& s, double lo, double hi, double& out)
{
    // strtod reads an empty string as 0 with nothing left over, so emptiness has to be caught
    // here.
    if (s.empty() || s.size() > 16)
        return false;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // The range tests are both false for NaN, so the finite test is what rejects it.
    if (*end != '\0' || !std::isfinite(v) || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// "c#4", "eb5", "a4" -> Hz; false for anything else.
bool noteHz(const std::string& s, double& hz)
{
    static const int semis[7] = {9, 11, 0, 2, 4, 5, 7}; // a b c d e f g from c
    if (s.size() < 2 || s.size() > 3)
        return false;
    const char letter = char(std::tolower(static_cast<unsigned char>(s[0])));
    if (letter < 'a' || letter > 'g')
        return false;
    // Semitones above c of the same octave. For "eb5": e is 4, the flat makes it 3, midi is 12 * 6
    // + 3 = 75, and 440 * 2^(6/12) is about 622.25 Hz. "cb4" goes to -1 and so lands on b3.
    int semi = semis[letter - 'a'];
    size_t i = 1;
    if (s[i] == '#' || (s[i] == 'b' && s.size() == 3))
    {
        semi += s[i] == '#' ? 1 : -1;
        ++i;
    }
    // Exactly one digit must remain: "c#" has no octave and "c44" has one digit too many, so both
    // fail. Octaves run from 0 to 9.
    if (i + 1 != s.size() || !std::isdigit(static_cast<unsigned char>(s[i])))
        return false;
    const int octave = s[i] - '0';
    const int midi = 12 * (octave + 1) + semi;
    hz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return true;
}

// One number after the statement's name, within its range.
bool readSetting(std::istringstream& words, const char* name, double lo, double hi, double& out,
                 std::string& why)
{
    // A missing word leaves v empty, which toNumber refuses, so a bare "tempo" is reported as bad
    // tempo ''.
    std::string v;
    words >> v;
    if (toNumber(v, lo, hi, out))
        return true;
    why = std::string("bad ") + name + " '" + v + "'";
    return false;
}

// "key=value" options of an instrument; vibrato is "Hz:depth".
bool readInstrumentOption(const std::string& key, const std::string& value, Instrument& inst)
{
    // Each row ties an option to its range and to the field it fills through a member pointer; a
    // new plain numeric option needs only a row here. The duty range stops short of 0 and 1, so a
    // square wave keeps both its high and low part.
    static const struct
    {
        const char* key;
        double lo, hi;
        double Instrument::*field;
    } kOptions[] = {
        {"attack", 0, 10, &Instrument::attack},  {"decay", 0, 10, &Instrument::decay},
        {"sustain", 0, 1, &Instrument::sustain}, {"release", 0, 10, &Instrument::release},
        {"volume", 0, 1, &Instrument::volume},   {"duty", 0.01, 0.99, &Instrument::duty},
        {"slide", -48, 48, &Instrument::slide},
    };
    for (const auto& option : kOptions)
        if (key == option.key)
            return toNumber(value, option.lo, option.hi, inst.*option.field);
    if (key == "vibrato")
    {
        const size_t colon = value.find(':');
        // "6:0.5" means six swings a second, half a semitone each way. A bad depth can leave the
        // rate already set, but the caller then drops the whole instrument.
        return colon != std::string::npos && toNumber(value.substr(0, colon), 0, 50, inst.vibratoHz) &&
               toNumber(value.substr(colon + 1), 0, 12, inst.vibratoDepth);
    }
    return false;
}

} // namespace

// Stops at the first bad line; settings, instruments and tracks read before it stay in the song.
// Lists are appended to, not cleared, so each source needs a fresh Song.
bool Song::parse(const std::string& text, const std::string& fileName, std::string& error)
{
    using Statement = bool (Song::*)(std::istringstream&, std::string&);
    // A new statement needs a row here and a read method with this signature. Names must match
    // exactly, including case.
    static const struct
    {
        const char* name;
        Statement read;
    } kStatements[] = {
        {"tempo", &Song::readTempo},
        {"rate", &Song::readRate},
        {"gain", &Song::readGain},
        {"loop", &Song::readLoop},
        {"instrument", &Song::readInstrument},
        {"track", &Song::readTrack},
    };
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    auto fail = [&](const std::string& why)
    {
        error = fileName + ":" + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, raw))
    {
        ++lineNo;
        // The comment is cut before trimming, so a line holding only a comment becomes empty and
        // is skipped, while still being counted for error messages.
        const size_t c = raw.find(';');
        const std::string line = trim(c == std::string::npos ? raw : raw.substr(0, c));
        if (line.empty())
            continue;
        std::istringstream words(line);
        std::string cmd;
        words >> cmd;
        const auto* entry = std::find_if(std::begin(kStatements), std::end(kStatements),
                                         [&](const auto& e) { return cmd == e.name; });
        if (entry == std::end(kStatements))
            return fail("unknown statement '" + cmd + "'");
        std::string why;
        if (!(this->*entry->read)(words, why))
            return fail(why);
    }
    if (_tracks.empty())
    {
        lineNo = 0;
        return fail("no tracks");
    }
    return true;
}

bool Song::readTempo(std::istringstream& words, std::string& why)
{
    return readSetting(words, "tempo", 20, 400, _tempo, why);
}

bool Song::readRate(std::istringstream& words, std::string& why)
{
    double number = 0;
    if (!readSetting(words, "rate", 8000, 48000, number, why))
        return false;
    // A fraction is cut off: 22050.7 becomes 22050.
    _rate = int(number);
    return true;
}

bool Song::readGain(std::istringstream& words, std::string& why)
{
    return readSetting(words, "gain", 0.1, 1, _gain, why);
}

bool Song::readLoop(std::istringstream&, std::string&)
{
    _loop = true;
    return true;
}

bool Song::readInstrument(std::istringstream& words, std::string& why)
{
    // Starts from the defaults in Instrument, so a source names only the options it changes. The
    // instrument joins the list only once every option has been accepted.
    Instrument inst;
    std::string wave;
    words >> inst.name >> wave;
    if (inst.name.empty())
    {
        why = "expected: instrument NAME WAVE [options]";
        return false;
    }
    static const std::pair<const char*, Instrument::Wave> waves[] = {{"square", Instrument::Wave::Square},
                                                                     {"triangle", Instrument::Wave::Triangle},
                                                                     {"saw", Instrument::Wave::Saw},
                                                                     {"sine", Instrument::Wave::Sine},
                                                                     {"noise", Instrument::Wave::Noise}};
    const auto* known =
        std::find_if(std::begin(waves), std::end(waves), [&](const auto& w) { return wave == w.first; });
    if (known == std::end(waves))
    {
        why = "unknown wave '" + wave + "'";
        return false;
    }
    inst.wave = known->second;
    std::string opt;
    while (words >> opt)
    {
        const size_t eq = opt.find('=');
        // Without '=', eq is npos: the key is the whole word and the value is empty, which every
        // option refuses.
        const std::string key = opt.substr(0, eq), value = eq == std::string::npos ? "" : opt.substr(eq + 1);
        if (!readInstrumentOption(key, value, inst))
        {
            why = "bad instrument option '" + opt + "'";
            return false;
        }
    }
    _instruments.push_back(inst);
    return true;
}

// Lays the notes end to end from beat 0, so each track starts with the song and all tracks sound
// together. The track is stored only if its whole line is good.
bool Song::readTrack(std::istringstream& words, std::string& why)
{
    std::string name;
    words >> name;
    // The colon must touch the name: "lead :" is refused.
    if (name.empty() || name.back() != ':')
    {
        why = "expected: track INSTRUMENT: NOTES";
        return false;
    }
    name.pop_back();
    // If two instruments share a name, the first one is used.
    auto it = std::find_if(_instruments.begin(), _instruments.end(),
                           [&](const Instrument& i) { return i.name == name; });
    if (it == _instruments.end())
    {
        why = "unknown instrument '" + name + "'";
        return false;
    }
    Track track;
    // An index stays valid when later instruments make the vector reallocate; a pointer would not.
    track.instrument = size_t(it - _instruments.begin());
    double beat = 0;
    std::string token;
    while (words >> token)
    {
        if (token == "|")
            continue;
        const size_t slash = token.find('/');
        double beats = 0;
        if (slash == std::string::npos || !toNumber(token.substr(slash + 1), 0.01, 64, beats))
        {
            why = "expected NOTE/BEATS, got '" + token + "'";
            return false;
        }
        // For "c4>c5/2" the pitch is "c4>c5" and the length 2 beats. A rest stores no note and
        // only moves the beat on.
        const std::string pitch = token.substr(0, slash);
        Note note{beat, beats, 0, 0};
        if (pitch != "r")
        {
            const size_t arrow = pitch.find('>');
            if (!noteHz(pitch.substr(0, arrow), note.fromHz) ||
                (arrow != std::string::npos && !noteHz(pitch.substr(arrow + 1), note.toHz)))
            {
                why = "bad note '" + pitch + "'";
                return false;
            }
            // Equal ends tell render that there is no glide.
            if (arrow == std::string::npos)
                note.toHz = note.fromHz;
            track.notes.push_back(note);
        }
        beat += beats;
        // Uses the tempo read so far, so the tempo line belongs above the tracks. At tempo 120,
        // 240 beats make exactly 120 seconds and still pass.
        if (beat * 60.0 / _tempo > kMaxSeconds)
        {
            why = "the track is longer than " + std::to_string(int(kMaxSeconds)) + " seconds";
            return false;
        }
    }
    _tracks.push_back(track);
    return true;
}

// The length runs to the end of the last sounding note of any track, so rests after it add
// nothing. A looped song ends there; otherwise the longest release of all instruments, used or
// not, is added so that no tail is cut.
double Song::seconds() const
{
    double beats = 0;
    for (const Track& t : _tracks)
        for (const Note& n : t.notes)
            beats = std::max(beats, n.startBeat + n.beats);
    const double notes = beats * 60.0 / _tempo;
    if (_loop)
        return notes;
    double release = 0;
    for (const Instrument& i : _instruments)
        release = std::max(release, i.release);
    return notes + release + 0.01;
}

std::vector<int16_t> Song::render() const
{
    // At least one sample, so a looped song without notes still gives a buffer that is not empty.
    const size_t total = std::max<size_t>(1, size_t(seconds() * _rate));
    std::vector<float> mix(total, 0.f);
    const double secondsPerBeat = 60.0 / _tempo;
    // A fixed start value makes every render of a song identical. It must not be zero, since the
    // shifts and xors below would then yield zero forever.
    uint32_t noise = 0x12345678u;
    for (const Track& track : _tracks)
    {
        const Instrument& inst = _instruments[track.instrument];
        for (const Note& note : track.notes)
        {
            const double held = note.beats * secondsPerBeat;
            const double length = held + inst.release;
            const size_t start = size_t(note.startBeat * secondsPerBeat * _rate);
            // The count covers the release as well, so a note overlaps the one after it and the
            // two add up in the mix.
            const size_t count = size_t(length * _rate);
            double phase = 0;
            float noiseValue = 0;
            for (size_t i = 0; i < count; ++i)
            {
                const double t = double(i) / _rate;
                // Envelope: attack, decay to sustain while held, then release from wherever it stood.
                auto level = [&](double at)
                {
                    if (at < inst.attack)
                        return at / std::max(inst.attack, 1e-6);
                    if (at < inst.attack + inst.decay)
                        return 1.0 - (1.0 - inst.sustain) * (at - inst.attack) / std::max(inst.decay, 1e-6);
                    return inst.sustain;
                };
                // The release fades from the level at the moment of letting go, even in
                // mid-attack, so there is no jump. The tiny lower bounds avoid dividing by zero
                // when a stage has no length.
                double env =
                    t < held ? level(t) : level(held) * (1.0 - (t - held) / std::max(inst.release, 1e-6));
                if (env <= 0)
                    continue;
                // Stays at 1 during the release, so the tail keeps the pitch reached at the end of
                // the note.
                const double progress = std::min(1.0, t / std::max(held, 1e-6));
                double hz = note.fromHz;
                // The glide is even in semitones, not in Hz: halfway from 440 to 880 it is at
                // about 622 Hz. Slide and vibrato are then added in semitones on top.
                if (note.toHz != note.fromHz)
                    hz *= std::pow(note.toHz / note.fromHz, progress);
                double semis = inst.slide * progress;
                if (inst.vibratoHz > 0)
                    semis += inst.vibratoDepth * std::sin(2 * kPi * inst.vibratoHz * t);
                if (semis != 0)
                    hz *= std::exp2(semis / 12.0);
                const double previous = phase;
                // Phase counts cycles and is kept in 0..1. Adding a step per sample, rather than
                // computing it from t, keeps the wave unbroken while the pitch changes.
                phase += hz / _rate;
                phase -= std::floor(phase);
                double v = 0;
                switch (inst.wave)
                {
                case Instrument::Wave::Square:
                    v = phase < inst.duty ? 1 : -1;
                    break;
                case Instrument::Wave::Triangle:
                    v = 4 * std::fabs(phase - 0.5) - 1;
                    break;
                case Instrument::Wave::Saw:
                    v = 2 * phase - 1;
                    break;
                case Instrument::Wave::Sine:
                    v = std::sin(2 * kPi * phase);
                    break;
                case Instrument::Wave::Noise:
                    // A new random value each cycle: the pitch sets how bright the noise sounds.
                    if (phase < previous)
                    {
                        noise ^= noise << 13;
                        noise ^= noise >> 17;
                        noise ^= noise << 5;
                        noiseValue = float(noise & 0xffff) / 32767.5f - 1.f;
                    }
                    v = noiseValue;
                    break;
                }
                size_t at = start + i;
                if (at >= total)
                {
                    if (!_loop)
                        break;
                    at %= total; // the tail of a looped song rings on at its beginning
                }
                mix[at] += float(v * env * inst.volume);
            }
        }
    }
    float peak = 0;
    for (float s : mix)
        peak = std::max(peak, std::fabs(s));
    // One factor for the whole song keeps the balance between notes. With a peak of 2 and a gain
    // of 0.8 it is 0.4, and the loudest sample becomes 26214. A silent mix gets 0 rather than a
    // division by zero.
    const float scale = peak > 0 ? float(_gain) / peak : 0.f;
    std::vector<int16_t> out(total);
    for (size_t i = 0; i < total; ++i)
        out[i] = int16_t(std::lround(std::clamp(mix[i] * scale, -1.f, 1.f) * 32767.f));
    return out;
}

// Writes each number byte by byte, lowest first, as RIFF requires, so the result does not depend
// on the host's byte order.
std::string wavFile(const std::vector<int16_t>& samples, int sampleRate)
{
    std::string out;
    auto u32 = [&](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out += char((v >> (8 * i)) & 0xff);
    };
    auto u16 = [&](uint16_t v)
    {
        out += char(v & 0xff);
        out += char(v >> 8);
    };
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    out += "RIFF";
    // The size counts all that follows this field: 4 bytes for "WAVE", 24 for the format chunk, 8
    // for the data chunk's header, then the samples.
    u32(36 + dataBytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(uint32_t(sampleRate));
    // Bytes per second, then bytes per sample frame, then bits per sample; all three follow from
    // mono 16-bit and must change together.
    u32(uint32_t(sampleRate) * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(dataBytes);
    for (int16_t s : samples)
        u16(uint16_t(s));
    return out;
}

} // namespace tools
