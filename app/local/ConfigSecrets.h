// Secrets in configuration tables: members whose name ends in "password"
// (any case) never leave the device in a reply or notification. They are
// replaced by a mask; a table written back with the mask keeps the stored
// secret.
#pragma once

#include "infra/utils/SecretMask.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Manager {

// What a client sees in place of a non-empty secret (shared with DVRIP).
using Utils::kSecretMask;

bool isSecretMemberName(const char* name);
// Masks every secret string member of `table` (at any depth). `name` is
// the table's name as requested: a name whose last part is itself a secret
// ("Service.Password") masks a string table.
void maskConfigSecrets(const char* name, Json::Value& table);
// True when `table` carries the mask where a secret belongs.
bool hasMaskedSecrets(const char* name, const Json::Value& table);
// Puts the stored secret back wherever `table` carries the mask at the
// place of a secret member; a masked member with no stored counterpart is
// removed, so the mask itself is never stored as a password.
void restoreConfigSecrets(const char* name, Json::Value& table, const Json::Value& stored);

} // namespace Manager
} // namespace Zolva
