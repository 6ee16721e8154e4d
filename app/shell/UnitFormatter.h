#pragma once
#include <cstdint>
#include <string>

class CViewSettings;
struct ViewScale;

// The main program's units object: converts between positions (the integer time coordinate of the
// value-change stores and of the view), times and x coordinates of a waveform pane, and writes
// times and frequencies as texts with SI prefixes ("%9.5f%cs", "%9.5f%cHz").
//
// It keeps nothing of its own: the time unit (multiplier and prefix) is read from the view settings
// at every call, the pane geometry from the ViewScale passed in. Without settings the unit is 1 ns.
// Every call is safe from any thread while the settings' time unit is not being changed (the render
// workers format times while the user-interface thread does too).
//
// Terms: a position is one step of the time unit; a time is a position times the unit's multiplier,
// counted in the unit's prefix (p, n, u, m or seconds); with the 1 ns unit the two are equal.
//
// Engine code: no widgets.
class CUnitFormatter {
public:
    explicit CUnitFormatter(const CViewSettings* settings = nullptr);
    virtual ~CUnitFormatter();

    // count x the time unit's multiplier, saturated at the 64-bit limits.
    std::int64_t PositionsToTime(std::int64_t count) const;

    // The x of a time in the pane: trunc((time - start as time) / (time per division as time) x
    // division width) + left edge, in double precision. The left edge alone while the time per
    // division is 0; the result is held to the int range.
    int TimeToX(std::int64_t time, const ViewScale& scale) const;
    // The same for a position.
    int PositionToX(std::int64_t position, const ViewScale& scale) const;
    // The position at an x: with d = x - left edge, (time per division x d) / division width; left
    // of the signal area, and where that product would not stay well inside 64 bits, (time per
    // division / division width) x d, integer division first. Saturated; 0 while the division width
    // is not positive.
    std::int64_t XToPosition(int x, const ViewScale& scale) const;

    // "%9.5f%cs" of the position's time: the prefix grows from the unit's while the magnitude is
    // 1000 or more, up to seconds.
    void FormatTime(std::int64_t position, std::string& text) const;
    std::string FormatTimeText(std::int64_t position) const;
    // The same with 0 to 5 decimals ("%9.<decimals>f%cs"); any other count gives 5.
    std::string FormatTimeDecimals(std::int64_t position, int decimals) const;
    // The same for a time that need not be a whole number of positions (a measured mean).
    std::string FormatTimeValue(double positions) const;
    // 'p', 'n', 'u', 'm', ' ' for 0 to 4; 'p' for any other index.
    static char TimePrefixChar(int index);

    // "%9.5f%cHz" of the inverse of a period given in positions; "Hz" alone for a period of 0.
    void FormatFrequency(std::int64_t period, std::string& text) const;
    // The same for a period that need not be a whole number of positions.
    std::string FormatFrequencyOfPeriod(double period) const;
    // "%9.5f%cHz" of a frequency in hertz (values below 1000, negative ones too, keep no prefix).
    static std::string FormatFrequencyValue(double hertz);
    // ' ', 'K', 'M', 'G', 'T' for 0 to 4; ' ' for any other index.
    static char FrequencyPrefixChar(int index);

    // Nonzero when the text is a valid time ("10ns", "2.5 us", "3ms", "1s"); the position is then
    // the text's time in positions of the time unit. 0 (position unchanged) for a malformed text or
    // one that does not fit 64 bits in positions.
    int ParseTime(const std::string& text, std::int64_t& position) const;

    const CViewSettings* settings() const { return m_settings; }

private:
    std::int64_t unitMultiplier() const;
    int unitPrefix() const;
    std::string formatTime(double time, int decimals) const;
    std::string frequencyOfTime(double time) const;

    const CViewSettings* m_settings;
};
