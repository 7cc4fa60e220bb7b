// Runs a fuzz target (a LLVMFuzzerTestOneInput function) without libFuzzer, for
// the test run: every file of the corpus once, then simple mutations of them for
// a few seconds. An input that crashes the target (a sanitizer report, a failed
// check, a signal) or takes longer than the per-input limit is written to
// "<target>-failure.bin" in the current folder, and the run fails. The
// mutations follow a fixed seed, so a run can be repeated. `make fuzz` builds the
// same targets with clang's libFuzzer for long, coverage-guided runs.
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)(void));

namespace {

QByteArray g_current;
char g_failurePath[4096] = "fuzz-failure.bin";

// Async-signal-safe: only open, write and close.
void writeCurrentInput()
{
    const int fd = ::open(g_failurePath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    const char *p = g_current.constData();
    size_t left = size_t(g_current.size());
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0)
            break;
        p += n;
        left -= size_t(n);
    }
    ::close(fd);
    static const char note[] = "\nfuzz: the failing input is in ";
    (void)!::write(2, note, sizeof note - 1);
    (void)!::write(2, g_failurePath, std::strlen(g_failurePath));
    (void)!::write(2, "\n", 1);
}

void onSignal(int sig)
{
    writeCurrentInput();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

QList<QByteArray> readCorpus(const QString &folder)
{
    QList<QByteArray> corpus;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &fi : files) {
        QFile f(fi.absoluteFilePath());
        if (f.open(QIODevice::ReadOnly))
            corpus << f.readAll();
    }
    return corpus;
}

// Bytes that mean something to one of the parsers: brackets, escapes, line
// ends, UTF-8 lead bytes and a byte-order mark, big numbers.
const QList<QByteArray> kTokens = {
    "{", "}", "\\", "[", "]", "=", ";", "\r\n", "\n", "\r", "\\par ", "\\'", "\\u", "{\\*", "\\bin",
    "\xEF\xBB\xBF", "\xC3", "\xFC", "\x80", "\xFF", "%", "<", ">", "\"", "-", "9999999999", "\\pnlvlblt",
    "\\ls1", "\\ilvl9", QByteArray("\0", 1), ",", "..", "/",
};

QByteArray mutate(const QByteArray &input, const QList<QByteArray> &corpus, std::mt19937 &rng)
{
    QByteArray out = input;
    const int steps = 1 + int(rng() % 4);
    for (int s = 0; s < steps; ++s) {
        const qsizetype size = out.size();
        const qsizetype at = size > 0 ? qsizetype(rng() % size) : 0;
        switch (rng() % 7) {
        case 0: // flip a bit
            if (size > 0)
                out[at] = char(out[at] ^ (1 << (rng() % 8)));
            break;
        case 1: // set a random byte
            if (size > 0)
                out[at] = char(rng() % 256);
            break;
        case 2: // delete a run
            if (size > 0)
                out.remove(at, qsizetype(1 + rng() % qMin<qsizetype>(16, size - at)));
            break;
        case 3: // insert a token
            out.insert(at, kTokens.at(qsizetype(rng() % kTokens.size())));
            break;
        case 4: { // repeat a run, which finds what grows badly with size
            if (size == 0)
                break;
            const qsizetype len = 1 + qsizetype(rng() % qMin<qsizetype>(64, size - at));
            const QByteArray run = out.mid(at, len);
            const int times = 1 + int(rng() % 200);
            QByteArray repeated;
            for (int i = 0; i < times; ++i)
                repeated += run;
            out.insert(at, repeated);
            break;
        }
        case 5: { // splice in a piece of another input
            const QByteArray &other = corpus.at(qsizetype(rng() % corpus.size()));
            if (other.isEmpty())
                break;
            const qsizetype from = qsizetype(rng() % other.size());
            out.insert(at, other.mid(from, 1 + qsizetype(rng() % 256)));
            break;
        }
        default: // cut
            out.truncate(at);
            break;
        }
    }
    // Inputs stay small enough for thousands of runs in a few seconds.
    if (out.size() > 256 * 1024)
        out.truncate(256 * 1024);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QString corpusFolder;
    double seconds = 3;
    int perInputLimitMs = 5000;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (a == "--input-limit-ms" && i + 1 < argc)
            perInputLimitMs = std::atoi(argv[++i]);
        else
            corpusFolder = QString::fromLocal8Bit(a);
    }
    const QByteArray name = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toLocal8Bit();
    std::snprintf(g_failurePath, sizeof g_failurePath, "%s-failure.bin", name.constData());
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(writeCurrentInput);
    for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        std::signal(sig, onSignal);

    QList<QByteArray> corpus = readCorpus(corpusFolder);
    if (corpus.isEmpty()) {
        std::fprintf(stderr, "fuzz: no corpus in %s\n", qPrintable(corpusFolder));
        return 2;
    }
    qint64 runs = 0;
    const auto runOne = [&](const QByteArray &input) {
        g_current = input;
        QElapsedTimer t;
        t.start();
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
        ++runs;
        if (t.elapsed() > perInputLimitMs) {
            writeCurrentInput();
            std::fprintf(stderr, "fuzz: one input took %lld ms (limit %d ms)\n", (long long)t.elapsed(), perInputLimitMs);
            std::exit(1);
        }
    };
    for (const QByteArray &input : std::as_const(corpus))
        runOne(input);
    std::mt19937 rng(20261217);
    QElapsedTimer total;
    total.start();
    while (total.elapsed() < qint64(seconds * 1000)) {
        const QByteArray &base = corpus.at(qsizetype(rng() % corpus.size()));
        runOne(mutate(base, corpus, rng));
    }
    std::fprintf(stderr, "fuzz: %lld inputs, no failure\n", (long long)runs);
    return 0;
}
