#!/usr/bin/env python3
"""Reads a mail with Python's email package and prints what it found as JSON: the part tree,
the defects, the headers as decoded, each leaf's decoded bytes (hex) and file name."""
import email
import json
import sys
from email import policy


def leaf(part):
    return {
        "type": part.get_content_type(),
        "cte": str(part.get("Content-Transfer-Encoding", "")).lower(),
        "charset": part.get_content_charset() or "",
        "filename": part.get_filename() or "",
        "bytes": (part.get_payload(decode=True) or b"").hex(),
    }


def tree(part):
    if part.get_content_type() == "message/rfc822":
        node = leaf(part)
        node["bytes"] = part.get_payload()[0].as_bytes(policy=policy.SMTP).hex() if part.is_multipart() else node["bytes"]
        return node
    if part.is_multipart():
        return {"type": part.get_content_type(), "parts": [tree(p) for p in part.iter_parts()]}
    return leaf(part)


def main():
    raw = open(sys.argv[1], "rb").read()
    msg = email.message_from_bytes(raw, policy=policy.default)
    defects = [type(d).__name__ for p in msg.walk() for d in p.defects]
    headers = [[k, str(v)] for k, v in msg.items()]
    json.dump({"tree": tree(msg), "defects": defects, "headers": headers,
               "bareLF": b"\n" in raw.replace(b"\r\n", b"")}, sys.stdout)


main()
