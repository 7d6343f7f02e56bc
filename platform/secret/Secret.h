#pragma once
// Secrets at rest.
//
// Protected form: a secret kept in a settings file is stored as
// "enc1:" + base64(nonce + secretbox ciphertext), under the installation's
// key file (32 random bytes, mode 0600) in the program folder. A value
// without the prefix is a plain value from an older file and is taken as it
// is, so such files keep working until the next save protects them.
//
// Password hashes: salted Argon2id strings ("$argon2id$..."), checked in code.

#include <QString>

namespace secret {

inline constexpr const char* kKeyFileName = "secret.key";
inline constexpr const char* kProtectedPrefix = "enc1:";

// True when the text is in the protected form (has the prefix).
bool IsProtected(QStringView text);

// The protected form of plain, under the key file in folder (created on first
// use). An empty plain value stays empty. False when the key file cannot be
// made or read; *out is then empty.
bool Protect(const QString& folder, const QString& plain, QString* out);

// The plain value of stored. A value that is not protected is returned as it
// is. A protected value that does not decrypt (changed, other installation's
// key, key file missing) gives false and an empty *plain.
bool Unprotect(const QString& folder, const QString& stored, QString* plain);

// Path of the key file for folder.
QString KeyFilePath(const QString& folder);

// An Argon2id hash of plain with a fresh salt; empty when hashing failed
// (out of memory).
QString HashPassword(const QString& plain);
// True when plain matches hash; false for anything that is not a hash.
bool VerifyPassword(const QString& hash, const QString& plain);
bool IsPasswordHash(QStringView text);

// Tests only: hash with the smallest work factors so that a test run stays
// fast. Production uses the interactive limits.
void SetMinimalHashCostForTests(bool minimal);

} // namespace secret
