#!/usr/bin/env python3
"""Writes the seed corpus of the DNS fuzz targets: typical replies and questions.

Run from anywhere: python3 fuzz/corpus/make_seeds.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def labels(name):
    out = b""
    for label in name.strip(".").split("."):
        if label:
            out += bytes([len(label)]) + label.encode()
    return out


def name(dotted):
    return labels(dotted) + b"\0"


def ptr(offset):
    return struct.pack(">H", 0xC000 | offset)


def header(qd, an, ns=0, ar=0, flags=0x8180, ident=0x1234):
    return struct.pack(">HHHHHH", ident, flags, qd, an, ns, ar)


def rr(owner, rtype, data, ttl=3600, cls=1):
    return owner + struct.pack(">HHIH", rtype, cls, ttl, len(data)) + data


def question(dotted, qtype, cls=1):
    return name(dotted) + struct.pack(">HH", qtype, cls)


def a(addr):
    return bytes(int(x) for x in addr.split("."))


Q = 12  # offset of the first question's name


def replies():
    zone = Q + 4  # "example.com" inside "www.example.com"
    out = {}
    out["a"] = (header(1, 2, 0, 0) + question("www.example.com", 1)
                + rr(ptr(Q), 1, a("192.0.2.1")) + rr(ptr(Q), 1, a("192.0.2.2")))
    out["ns_glue"] = (header(1, 2, 0, 2) + question("example.com", 2)
                      + rr(ptr(Q), 2, b"\x03ns1" + ptr(Q)) + rr(ptr(Q), 2, b"\x03ns2" + ptr(Q)))
    # the glue names point at the NS RDATA names
    ns1 = len(header(1, 2, 0, 2) + question("example.com", 2)) + 12
    ns2 = ns1 + 6 + 12
    out["ns_glue"] += rr(ptr(ns1), 1, a("192.0.2.53")) + rr(ptr(ns2), 1, a("192.0.2.54"))
    out["mx"] = (header(1, 2, 0, 1) + question("example.com", 15)
                 + rr(ptr(Q), 15, struct.pack(">H", 10) + b"\x04mail" + ptr(Q))
                 + rr(ptr(Q), 15, struct.pack(">H", 20) + ptr(Q))
                 + rr(b"\x04mail" + ptr(Q), 1, a("192.0.2.25")))
    soa = (b"\x03ns1" + ptr(Q) + b"\x0ahostmaster" + ptr(Q)
           + struct.pack(">IIIII", 2024010101, 7200, 900, 1209600, 300))
    out["soa"] = header(1, 1) + question("example.com", 6) + rr(ptr(Q), 6, soa)
    out["nxdomain"] = (header(1, 0, 1, 0, flags=0x8183) + question("nosuch.example.com", 1)
                       + rr(ptr(Q + 7), 6, soa))
    out["txt"] = header(1, 1) + question("example.com", 16) + rr(ptr(Q), 16, b"\x05hello\x05world")
    out["hinfo"] = header(1, 1) + question("example.com", 13) + rr(ptr(Q), 13, b"\x06PDP-11\x04UNIX")
    out["minfo"] = (header(1, 2) + question("example.com", 14)
                    + rr(ptr(Q), 14, b"\x02rm" + ptr(Q) + b"\x02em" + ptr(Q))
                    + rr(ptr(Q), 1, a("192.0.2.9")))
    out["wks"] = (header(1, 1) + question("example.com", 11)
                  + rr(ptr(Q), 11, a("192.0.2.1") + b"\x06" + bytes([0, 0, 0, 0x40] + [0] * 6 + [0x80])))
    out["ptr"] = (header(1, 1) + question("10.2.0.192.in-addr.arpa", 12)
                  + rr(ptr(Q), 12, name("www.example.com")))
    out["cname_chain"] = (header(1, 2) + question("www.example.com", 1)
                          + rr(ptr(Q), 5, b"\x03web" + ptr(zone)))
    web = len(out["cname_chain"]) - 6
    out["cname_chain"] += rr(ptr(web), 1, a("192.0.2.10"))
    out["mixed"] = (header(1, 4, 1, 1) + question("example.com", 255)
                    + rr(ptr(Q), 10, b"\xde\xad\x00\xbe\xef")
                    + rr(ptr(Q), 28, bytes(16))
                    + rr(ptr(Q), 7, b"\x02mb" + ptr(Q))
                    + rr(ptr(Q), 255, b"\x01x")
                    + rr(ptr(Q), 9, b"\x02mr" + ptr(Q))
                    + rr(b"\x02mr" + ptr(Q), 8, b"\x02mg" + ptr(Q)))
    out["loop"] = header(1, 0) + b"\x01a" + ptr(Q) + struct.pack(">HH", 1, 1)
    out["truncated"] = out["mx"][:-3]
    big = header(1, 300) + question("example.com", 1)
    for i in range(300):
        big += rr(bytes([2]) + b"%02d" % (i % 100) + ptr(Q), 1, bytes([10, i // 256, i % 256, 1]))
    out["big"] = big
    return out


def queries():
    def q(qtype, dotted, cls=1):
        raw = dotted.encode()
        return struct.pack(">HH", qtype, cls) + bytes([len(raw)]) + raw
    out = {}
    out["a"] = b"\x01\x00" + q(1, "www.example.com")
    out["ptr"] = b"\x01\x00" + q(12, "192.0.2.10")
    out["two"] = b"\x01\x00" + q(15, "example.com") + q(2, "example.com.", 3)
    out["odd"] = b"\xff\xff" + q(28, "x") + q(16, ".a..b.") + q(254, "mx")
    out["md"] = b"\x00\x00" + q(3, "example.com")
    out["long_label"] = b"\x01\x00" + q(1, "a" * 64 + ".example")
    out["long_name"] = b"\x01\x00" + q(12, ".".join(["n" * 60] * 4))
    return out


def with_query_size(reply):
    """The decode target's input: the size of the query the reply answers, then the reply."""
    end = reply.find(b"\0", Q) if len(reply) > Q else -1
    size = end + 5 if end >= 0 else 0
    return struct.pack(">H", size) + reply


def write(folder, seeds):
    path = os.path.join(HERE, folder)
    os.makedirs(path, exist_ok=True)
    for key, data in seeds.items():
        with open(os.path.join(path, key + ".bin"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    write("decode", {key: with_query_size(r) for key, r in replies().items()})
    write("query", queries())
