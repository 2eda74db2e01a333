/*
 * Caches the reading of a file, meaning its extraction plus scenario detection, for each path. A
 * cached reading counts only for the same file version, model and interface language. read returns
 * a matching kept entry, or waits for a read of that same key already running on another thread,
 * or runs the reader itself outside the lock. Once it has run, read settles: it keeps the result
 * only if the file's version did not change during the read, and it wakes the waiters. When
 * capacity is reached, the least recently used entry goes. m_lock guards the entries, the pending
 * reads and the reader.
 */
#include "FileReadings.h"

#include "FileSystem.h"
#include "Resettable.h"
#include "ScenarioDetection.h"

#include <chrono>
#include <filesystem>
#include <system_error>

// The static instance is created once, and the lambda runs once alongside it. It registers a reset
// under "FileReadings" that restores the default reader and empties the cache.
FileReadings &FileReadings::shared()
{
    static FileReadings readings;
    static const bool registered = [] {
        Resettable::add(QStringLiteral("FileReadings"), [] {
            readings.setReader({});
            readings.clear();
        });
        return true;
    }();
    Q_UNUSED(registered);
    return readings;
}

FileReadings::FileReadings() : m_reader(&FileReadings::readFile) {}

FileReading FileReadings::readFile(const QString &path, const QString &model)
{
    const Extraction extraction = Extractor::extract(path, false);
    const ScenarioMatch match = ScenarioDetector::detect(path, extraction, model);
    return FileReading{extraction, match};
}

// A version is the file's size plus its modification time in nanoseconds. Any error from either
// query gives nullopt, and read then neither shares nor keeps that reading.
std::optional<FileReadings::Version> FileReadings::versionOf(const QString &path)
{
    const std::filesystem::path file(FileSystem::encodeName(path).toStdString());
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error)
        return std::nullopt;
    const auto modified = std::filesystem::last_write_time(file, error);
    if (error)
        return std::nullopt;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch());
    return Version{qint64(size), qint64(ns.count())};
}

FileReading FileReadings::read(const QString &path, const QString &model)
{
    const std::optional<Version> version = versionOf(path);
    // The detection's sentences and names come in the interface language of the moment.
    const QString language = ScenarioDetector::uiLanguage();
    // The reader is copied under the lock, so a setReader call during the read does not affect it.
    Reader reader;
    std::shared_ptr<Pending> pending;
    {
        QMutexLocker locker(&m_lock);
        reader = m_reader;
        if (version) {
            // This loops because a waited-on read that failed leaves nothing to return; the check
            // then starts over, and this caller ends up reading itself.
            while (true) {
                const auto kept = m_entries.find(path);
                if (kept != m_entries.end() && kept->version == *version && kept->model == model
                    && kept->language == language) {
                    kept->used = ++m_clock;
                    return kept->reading;
                }
                const std::shared_ptr<Pending> running = m_pending.value(path);
                // A running read of another version, model or language is not waited on. This
                // call's own pending entry replaces it in m_pending, while the older read still
                // settles its own waiters.
                if (!running || running->version != *version || running->model != model
                    || running->language != language)
                    break;
                while (!running->done)
                    m_readDone.wait(&m_lock);
                if (running->reading)
                    return *running->reading;
                // That read failed: this caller tries on its own.
            }
            pending = std::make_shared<Pending>(Pending{*version, model, language, false, std::nullopt});
            m_pending.insert(path, pending);
        }
    }

    // Ends the read for the callers waiting on it; keeps the reading unless the file changed
    // while it was read (it may hold anything between the two versions).
    const auto settle = [&](const std::optional<FileReading> &reading) {
        // The version is read again before locking, so the disk is not touched while other readers
        // wait on the lock.
        const bool unchanged = reading && version && versionOf(path) == version;
        QMutexLocker locker(&m_lock);
        if (unchanged)
            keep(path, Entry{*version, model, language, *reading});
        if (!pending)
            return;
        pending->reading = reading;
        pending->done = true;
        // The entry is removed only if it is still this call's own, since a newer read may have
        // replaced it.
        if (m_pending.value(path) == pending)
            m_pending.remove(path);
        m_readDone.wakeAll();
    };

    FileReading reading;
    try {
        reading = reader(path, model);
    } catch (...) {
        settle(std::nullopt);
        throw;
    }
    settle(reading);
    return reading;
}

// Called with m_lock held. Replacing a path already kept evicts nothing; otherwise a linear scan
// drops the entry with the smallest use stamp.
void FileReadings::keep(const QString &path, Entry entry)
{
    if (!m_entries.contains(path) && m_entries.size() >= capacity) {
        auto oldest = m_entries.begin();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->used < oldest->used)
                oldest = it;
        }
        m_entries.erase(oldest);
    }
    entry.used = ++m_clock;
    m_entries.insert(path, std::move(entry));
}

void FileReadings::clear()
{
    QMutexLocker locker(&m_lock);
    m_entries.clear();
}

void FileReadings::setReader(Reader reader)
{
    QMutexLocker locker(&m_lock);
    m_reader = reader ? std::move(reader) : Reader(&FileReadings::readFile);
}
