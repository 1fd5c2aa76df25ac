"""An independent model of the encryptor's stored format, for encryptor_test.cpp.

Each input line is "header algorithm hash password plain stored", the first three as the numbers of
their enumerations and the others as "x" and hexadecimal. The stored value must decrypt to the plain
one; the answer is a line with the model's own encryption of it.
"""

import hashlib
import os
import struct
import sys
import warnings

warnings.simplefilter("ignore")  # The old ciphers are deprecated.
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes  # noqa: E402

TAG = bytes.fromhex("c544e5292c9c42a5b94fe27912702901")
TAG_AND_HASH, TAG_ONLY, NO_HEADER = range(3)
HASHES = [hashlib.sha1, hashlib.md5, hashlib.sha256, hashlib.sha512]
CIPHERS = [  # class, key size, block size
    (algorithms.TripleDES, 24, 8),
    (algorithms.Blowfish, 32, 8),
    (algorithms.AES, 16, 16),
    (algorithms.AES, 24, 16),
    (algorithms.AES, 32, 16),
    (algorithms.CAST5, 16, 8),
    (algorithms.ARC4, 32, 32),
]


def xor(a, b):
    return bytes(x ^ y for x, y in zip(a, b))


def cbc(algorithm, password, iv, data, decrypt):
    kind, key_size, block_size = CIPHERS[algorithm]
    material = b"".join(h(password.encode("utf-16-le")).digest() for h in HASHES)
    cipher = Cipher(kind(material[:key_size]), None if kind is algorithms.ARC4 else modes.ECB())
    forward = cipher.encryptor().update
    backward = forward if kind is algorithms.ARC4 else cipher.decryptor().update
    chain, result = iv.ljust(block_size, b"\0"), b""
    for start in range(0, len(data), block_size):
        block = data[start : start + block_size]
        if len(block) < block_size:
            result += xor(block, forward(chain))
        elif decrypt:
            result += xor(backward(block), chain)
            chain = block
        else:
            chain = forward(xor(block, chain))
            result += chain
    return result


def answer(header, algorithm, hash_index, password, plain, stored):
    if header == NO_HEADER:
        assert cbc(algorithm, password, b"", stored, True) == plain
        return cbc(algorithm, password, b"", plain, False)

    digest = HASHES[hash_index](plain).digest() if header == TAG_AND_HASH else b""
    content = struct.pack("<II", 0xBAADF00D, len(plain)) + plain
    block_size = CIPHERS[algorithm][2]
    filler_size = block_size - (len(content) + len(digest)) % block_size

    assert len(stored) == 24 + len(content) + filler_size + len(digest)
    assert stored.startswith(TAG) and stored.endswith(digest)
    body = stored[24 : len(stored) - len(digest)]
    assert cbc(algorithm, password, stored[16:24], body, True).startswith(content)

    iv = os.urandom(8)
    body = cbc(algorithm, password, iv, content + os.urandom(filler_size), False)
    return TAG + iv + body + digest


for line in sys.stdin.readlines():
    fields = line.split()
    password, plain, stored = (bytes.fromhex(field[1:]) for field in fields[3:])
    # Each byte of the 8-bit password stands for the character of the same number.
    print(answer(*map(int, fields[:3]), password.decode("latin-1"), plain, stored).hex())
