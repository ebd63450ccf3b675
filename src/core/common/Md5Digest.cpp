/*
 * Wraps an OpenSSL MD5 context, or QCryptographicHash when that context cannot be made or set up.
 * Only one of the two is ever in use, and every method checks the fallback first.
 */
#include "common/Md5Digest.h"

#include <openssl/evp.h>

void Md5Digest::ContextDeleter::operator()(evp_md_ctx_st* context) const {
    EVP_MD_CTX_free(context);
}

Md5Digest::Md5Digest() : m_context(EVP_MD_CTX_new()) {
    // A null context and a refused MD5 both switch to the fallback; the half-made context is freed
    // first.
    if (!m_context || EVP_DigestInit_ex(m_context.get(), EVP_md5(), nullptr) != 1) {
        m_context.reset();
        m_fallback.emplace(QCryptographicHash::Md5);
    }
}

Md5Digest::~Md5Digest() = default;

void Md5Digest::addData(const char* data, qint64 length) {
    // Zero or negative lengths add nothing, so a null pointer with length 0 never reaches
    // EVP_DigestUpdate.
    if (length <= 0)
        return;
    if (m_fallback)
        m_fallback->addData(QByteArrayView(data, length));
    else
        EVP_DigestUpdate(m_context.get(), data, size_t(length));
}

QString Md5Digest::hex() const {
    if (m_fallback)
        return QString::fromLatin1(m_fallback->result().toHex());
    // Finishing consumes a context: a copy is finished, so that feeding can go on.
    const std::unique_ptr<evp_md_ctx_st, ContextDeleter> copy(EVP_MD_CTX_new());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!copy || EVP_MD_CTX_copy_ex(copy.get(), m_context.get()) != 1 ||
        EVP_DigestFinal_ex(copy.get(), digest, &length) != 1)
        return QString();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}
