#!/usr/bin/env python3
"""Reference DES in two bit conventions, for the tests of CDesCipher.

"standard": FIPS 46-3 as published (bits numbered from the most significant
end of each byte, S-box results most significant bit first, halves exchanged
before the final permutation). Checked against OpenSSL by --selftest, which
proves the tables below.

"login": the DVRIP login convention (bits numbered from the least significant
end of each byte, S-box results least significant bit first, final
permutation on L followed by R).

Usage:
  des_reference.py --selftest
  des_reference.py decrypt-buffer KEYHEX DATAHEX   -> hex of the login decoder
  des_reference.py block login|standard e|d KEYHEX BLOCKHEX
"""
import subprocess
import sys

IP = [58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
      62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
      57, 49, 41, 33, 25, 17, 9, 1, 59, 51, 43, 35, 27, 19, 11, 3,
      61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7]
IP_INV = [40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
          38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
          36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
          34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9, 49, 17, 57, 25]
E = [32, 1, 2, 3, 4, 5, 4, 5, 6, 7, 8, 9, 8, 9, 10, 11, 12, 13,
     12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25,
     24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1]
P = [16, 7, 20, 21, 29, 12, 28, 17, 1, 15, 23, 26, 5, 18, 31, 10,
     2, 8, 24, 14, 32, 27, 3, 9, 19, 13, 30, 6, 22, 11, 4, 25]
PC1 = [57, 49, 41, 33, 25, 17, 9, 1, 58, 50, 42, 34, 26, 18,
       10, 2, 59, 51, 43, 35, 27, 19, 11, 3, 60, 52, 44, 36,
       63, 55, 47, 39, 31, 23, 15, 7, 62, 54, 46, 38, 30, 22,
       14, 6, 61, 53, 45, 37, 29, 21, 13, 5, 28, 20, 12, 4]
PC2 = [14, 17, 11, 24, 1, 5, 3, 28, 15, 6, 21, 10,
       23, 19, 12, 4, 26, 8, 16, 7, 27, 20, 13, 2,
       41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
       44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32]
SHIFTS = [1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1]
S = [
    [14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7,
     0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8,
     4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0,
     15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13],
    [15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10,
     3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5,
     0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15,
     13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9],
    [10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8,
     13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1,
     13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7,
     1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12],
    [7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15,
     13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9,
     10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4,
     3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14],
    [2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9,
     14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6,
     4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14,
     11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3],
    [12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11,
     10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8,
     9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6,
     4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13],
    [4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1,
     13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6,
     1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2,
     6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12],
    [13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7,
     1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2,
     7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8,
     2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11],
]


def to_bits(data, lsb_first):
    bits = []
    for byte in data:
        for k in range(8):
            bits.append((byte >> k) & 1 if lsb_first else (byte >> (7 - k)) & 1)
    return bits


def from_bits(bits, lsb_first):
    out = bytearray()
    for i in range(0, len(bits), 8):
        v = 0
        for k in range(8):
            if bits[i + k]:
                v |= (1 << k) if lsb_first else (1 << (7 - k))
        out.append(v)
    return bytes(out)


def permute(bits, table):
    return [bits[p - 1] for p in table]


def schedule(key8, login):
    cd = permute(to_bits(key8, login), PC1)
    c, d = cd[:28], cd[28:]
    keys = []
    for s in SHIFTS:
        c = c[s:] + c[:s]
        d = d[s:] + d[:s]
        keys.append(permute(c + d, PC2))
    return keys


def f(r, k, login):
    x = [a ^ b for a, b in zip(permute(r, E), k)]
    out = []
    for j in range(8):
        b = x[6 * j:6 * j + 6]
        v = S[j][(2 * b[0] + b[5]) * 16 + 8 * b[1] + 4 * b[2] + 2 * b[3] + b[4]]
        if login:
            out += [(v >> n) & 1 for n in range(4)]
        else:
            out += [(v >> (3 - n)) & 1 for n in range(4)]
    return permute(out, P)


def block(mode, direction, key8, data8):
    login = mode == "login"
    keys = schedule(key8, login)
    bits = permute(to_bits(data8, login), IP)
    l, r = bits[:32], bits[32:]
    order = keys if direction == "e" else keys[::-1]
    if login:
        for k in order:
            if direction == "e":
                l, r = r, [a ^ b for a, b in zip(l, f(r, k, True))]
            else:
                l, r = [a ^ b for a, b in zip(r, f(l, k, True))], l
        return from_bits(permute(l + r, IP_INV), True)
    for k in order:
        l, r = r, [a ^ b for a, b in zip(l, f(r, k, False))]
    return from_bits(permute(r + l, IP_INV), False)


def decrypt_buffer(key, data):
    key16 = (bytes(key[:16]) + bytes(16))[:16]
    k1, k2 = key16[:8], key16[8:]
    out = bytearray()
    for i in range(0, len(data), 8):
        b = data[i:i + 8]
        if len(key) <= 8:
            out += block("login", "d", k1, b)
        else:
            out += block("login", "d", k1, block("login", "e", k2, block("login", "d", k1, b)))
    return bytes(out)


def selftest():
    # The published example (key 133457799BBCDFF1) and OpenSSL on a few more.
    assert block("standard", "e", bytes.fromhex("133457799BBCDFF1"),
                 bytes.fromhex("0123456789ABCDEF")).hex() == "85e813540f0ab405"
    for key, data in [("0123456789abcdef", "4e6f772069732074"), ("fedcba9876543210", "0000000000000000"),
                      ("0e329232ea6d0d73", "8787878787878787"), ("ffffffffffffffff", "ffffffffffffffff")]:
        ours = block("standard", "e", bytes.fromhex(key), bytes.fromhex(data)).hex()
        res = subprocess.run(["openssl", "enc", "-des-ecb", "-provider", "legacy", "-provider", "default",
                              "-nopad", "-K", key],
                             input=bytes.fromhex(data), capture_output=True, check=True)
        assert ours == res.stdout.hex(), (key, ours, res.stdout.hex())
        assert block("standard", "d", bytes.fromhex(key), bytes.fromhex(ours)).hex() == data
    print("ok")


def main(argv):
    if argv[1] == "--selftest":
        selftest()
    elif argv[1] == "decrypt-buffer":
        print(decrypt_buffer(bytes.fromhex(argv[2]), bytes.fromhex(argv[3])).hex())
    elif argv[1] == "block":
        print(block(argv[2], argv[3], bytes.fromhex(argv[4]), bytes.fromhex(argv[5])).hex())


if __name__ == "__main__":
    main(sys.argv)
