"""Makes SSH packets with the cryptography package, from RFC 4253, RFC 5647 and the description of
chacha20-poly1305@openssh.com. For each line "CIPHER MAC" of the input it prints, in hexadecimal,
the packets of payloads of 1 to 40 bytes. Keys count up from 1 and padding is 0xAA."""

import hmac
import sys
import warnings

warnings.simplefilter("ignore")

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.poly1305 import Poly1305

KEY = bytes(range(1, 65))
IV = bytes(range(101, 117))
CIPHERS = {
    "aes128": (algorithms.AES, 16),
    "aes192": (algorithms.AES, 24),
    "aes256": (algorithms.AES, 32),
    "blowfish": (algorithms.Blowfish, 16),
    "cast128": (algorithms.CAST5, 16),
    "3des": (algorithms.TripleDES, 24),
}


def plain_packet(payload, block, length_is_aligned):
    padding = 4 + -(len(payload) + 5 + 4 * length_is_aligned) % block
    if block == 8 and not length_is_aligned and padding < 8:
        padding += 8  # allowed, and what the encoder under test chooses
    body = bytes([padding]) + payload + b"\xaa" * padding
    return len(body).to_bytes(4, "big"), body


def counter_mode(algorithm, block):
    ecb = Cipher(algorithm, modes.ECB()).encryptor()
    start = int.from_bytes(IV[:block], "big")
    stream = iter(ecb.update(b"".join((start + i).to_bytes(block, "big") for i in range(1000))))
    return lambda data: bytes(byte ^ next(stream) for byte in data)


def chacha(key, block, number, data):
    nonce = block.to_bytes(8, "little") + number.to_bytes(8, "big")
    return Cipher(algorithms.ChaCha20(key, nonce), None).encryptor().update(data)


def chacha_packet(number, payload):
    length, body = plain_packet(payload, 8, False)
    packet = chacha(KEY[32:], 0, number, length) + chacha(KEY[:32], 1, number, body)
    return packet + Poly1305.generate_tag(chacha(KEY[:32], 0, number, bytes(32)), packet)


def gcm_packets(key):
    def make(number, payload):
        length, body = plain_packet(payload, 16, False)
        nonce = (int.from_bytes(IV[:12], "big") + number).to_bytes(12, "big")
        return length + AESGCM(key).encrypt(nonce, body, length)

    return make


def mac_packets(algorithm, mode, mac_name):
    block = algorithm.block_size // 8
    if mode == "ctr":
        encrypt = counter_mode(algorithm, block)
    else:
        encrypt = Cipher(algorithm, modes.CBC(IV[:block])).encryptor().update
    name, etm, _ = mac_name.removeprefix("hmac-").partition("-etm")

    def make(number, payload):
        length, body = plain_packet(payload, block, not etm)
        packet = length + encrypt(body) if etm else encrypt(length + body)
        signed = number.to_bytes(4, "big") + (packet if etm else length + body)
        return packet + hmac.digest(KEY[:16], signed, name.replace("sha2-", "sha"))

    return make


def packet_maker(cipher_name, mac_name):
    family, mode = cipher_name.split("@")[0].split("-")
    if family == "chacha20":
        return chacha_packet
    algorithm, key_size = CIPHERS[family]
    if mode == "gcm":
        return gcm_packets(KEY[:key_size])
    return mac_packets(algorithm(KEY[:key_size]), mode, mac_name)


for line in sys.stdin:
    make = packet_maker(*line.split())
    print(b"".join(make(number, KEY[: number + 1]) for number in range(40)).hex())
