"""Reads what the MIME encoder wrote with Python's email package.

check_mime.py ORIGINAL NAME FILE...  one message, or the files of a message/partial series in
order.  The series is joined as RFC 2046 says (the bodies in number order); the attachment must
equal ORIGINAL byte for byte and carry the file name NAME.  Exit status 0 when it does."""
import base64
import email
import email.policy
import hashlib
import sys


def fail(text):
    print(text)
    sys.exit(1)


def main():
    original = open(sys.argv[1], "rb").read()
    name = sys.argv[2]
    files = [open(p, "rb").read() for p in sys.argv[3:]]
    if len(files) == 1:
        whole = files[0]
    else:
        series_id = None
        bodies = []
        for number, data in enumerate(files, 1):
            msg = email.message_from_bytes(data, policy=email.policy.default)
            if msg.get_content_type() != "message/partial":
                fail("file %d is %s" % (number, msg.get_content_type()))
            if int(msg.get_param("number")) != number or int(msg.get_param("total")) != len(files):
                fail("file %d numbered %s/%s" % (number, msg.get_param("number"), msg.get_param("total")))
            if series_id is None:
                series_id = msg.get_param("id")
            elif msg.get_param("id") != series_id:
                fail("file %d belongs to another series" % number)
            # The body is everything after the header's empty line.
            cut = data.find(b"\r\n\r\n")
            sep = 4
            if cut < 0 or (data.find(b"\n\n") >= 0 and data.find(b"\n\n") < cut):
                cut, sep = data.find(b"\n\n"), 2
            bodies.append(data[cut + sep:])
        whole = b"".join(bodies)
    msg = email.message_from_bytes(whole, policy=email.policy.default)
    if msg.defects:
        fail("defects: %r" % msg.defects)
    if msg.get_content_type() != "multipart/mixed":
        fail("message is %s" % msg.get_content_type())
    attachments = [p for p in msg.iter_parts() if p.get_filename()]
    if len(attachments) != 1:
        fail("%d attachments" % len(attachments))
    part = attachments[0]
    if part.get_filename() != name:
        fail("file name %r" % part.get_filename())
    data = part.get_content()
    if data != original:
        fail("content differs: %d bytes, expected %d" % (len(data), len(original)))
    digest = base64.b64encode(hashlib.md5(original).digest()).decode()
    if part["Content-MD5"] != digest:
        fail("Content-MD5 %s, expected %s" % (part["Content-MD5"], digest))
    print("ok")


main()
