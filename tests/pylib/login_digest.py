"""The two-step login's digest, computed with hashlib for the test clients:
MD5 in upper-case hex of "user:random:" followed by the digest of
"user:realm:password"."""
import hashlib


def md5u(text):
    return hashlib.md5(text.encode()).hexdigest().upper()


def digest(user, password, realm, random):
    return md5u("%s:%s:%s" % (user, random, md5u("%s:%s:%s" % (user, realm, password))))
