# The sent message (an outbox file) as Python's email package reads it; fails when it is not the
# reply typed below the quote.
import email, email.policy, sys
m = email.message_from_binary_file(open(sys.argv[1], "rb"), policy=email.policy.default)
for h in ("From", "To", "Cc", "Subject", "In-Reply-To", "References"):
    print("%s: %s" % (h, m.get(h, "")))
print("X-Qx headers: " + ", ".join(k for k in m.keys() if k.startswith("X-Qx")))
print("Bcc: %s" % ("present" if m.get("Bcc") else "none"))
print("structure: " + " ".join(p.get_content_type() for p in m.walk()))
print("files: " + ", ".join(p.get_filename() for p in m.walk() if p.get_filename()))
body = m.get_body(preferencelist=("plain",))
text = body.get_content() if body else ""
print("plain text: " + " | ".join(l for l in text.splitlines() if l.strip())[:300])
if "anna.lind@example.net" not in str(m["To"]) or "Your lamp left today, tracked as 4711." not in text \
        or "wrote:" not in text:
    sys.exit("the reply is not the one typed below the quote")
