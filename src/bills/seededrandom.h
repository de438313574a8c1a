#pragma once

#include <QList>
#include <QtGlobal>

namespace zg::bills {

/// Random choices for generated business (the demo account set, generated
/// large account sets): splitmix64 from a fixed seed, so that the same seed
/// gives the same choices on every machine and run (the standard library's
/// distributions may differ between implementations).
class SeededRandom
{
public:
    explicit SeededRandom(quint64 seed) : m_s(seed) {}
    quint64 next()
    {
        quint64 z = (m_s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    /// A whole number from lo to hi, both included.
    int between(int lo, int hi) { return lo + int(next() % quint64(hi - lo + 1)); }
    /// A number from 0 (included) to 1 (excluded).
    double uniform() { return double(next() >> 11) / double(1ull << 53); }
    bool chance(double p) { return uniform() < p; }
    template <class T>
    const T &pick(const QList<T> &l)
    {
        return l[between(0, int(l.size()) - 1)];
    }

private:
    quint64 m_s;
};

} // namespace zg::bills
