#pragma once

#include <QCryptographicHash>
#include <QString>

#include <memory>
#include <optional>

struct evp_md_ctx_st;

// The MD5 of content fed in pieces: by OpenSSL, about a tenth faster than Qt's own, which counts since an upload
// hashes every byte it sends; by Qt's where OpenSSL refuses MD5 (a FIPS setup). hex() may be asked at any time and
// feeding go on after it.
class Md5Digest {
public:
    Md5Digest();
    ~Md5Digest();
    Md5Digest(const Md5Digest&) = delete;
    Md5Digest& operator=(const Md5Digest&) = delete;

    void addData(const char* data, qint64 length);
    // Lower-case hex of what was fed so far.
    QString hex() const;

private:
    struct ContextDeleter {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, ContextDeleter> m_context;
    std::optional<QCryptographicHash> m_fallback;
};
