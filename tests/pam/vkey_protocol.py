"""A small client of the key protocol (vkey/protocol/README.md) for the PAM tests: the
set-up that names another user's identity (root may) and the fake daemons speak it."""
import socket
import struct

MAGIC = 0x59454B56

OP = dict(ListKeys=1, ChangePin=12, FpRegister=32, EnrollBegin=41,
          EnrollCapture=42, EnrollCommit=43, EnumEnrollments=46, Touch=65, Lift=66,
          TokenLogin=100, TokenRelease=102, LoginProof=150, LoginPublicKey=151)

MORE_DATA = 0x00090001
FP_ATTR_CRYPTO = 0x1


def s16(text):
    data = text.encode()
    return struct.pack("<H", len(data)) + data


def b32(data):
    return struct.pack("<I", len(data)) + data


def frame(op, payload):
    return struct.pack("<IHHI", MAGIC, 1, op, len(payload)) + payload


def read_exactly(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            raise ConnectionError("closed")
        data += chunk
    return data


def read_frame(conn):
    magic, version, op, length = struct.unpack("<IHHI", read_exactly(conn, 12))
    assert magic == MAGIC and version == 1
    return op, read_exactly(conn, length)


class Connection:
    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(20)
        self.sock.connect(path)

    def call(self, op, payload=b""):
        self.sock.sendall(frame(OP[op], payload))
        got, body = read_frame(self.sock)
        assert got == OP[op]
        return struct.unpack("<I", body[:4])[0], body[4:]

    def close(self):
        self.sock.close()


def login(token, serial, pin):
    code, body = token.call("TokenLogin", s16(serial) + s16(pin))
    assert code == 0, hex(code)
    return body[4:12]  # the login's id, as it travels


def enrol_login_finger(token, control, serial, pin, identity, sub_factor, finger, captures=4):
    """A login record of `identity` (root names anyone), `captures` touches of `finger`."""
    login(token, serial, pin)
    code, _ = token.call("EnrollBegin", s16(serial) + s16(identity) + bytes([sub_factor]))
    assert code == 0, hex(code)
    for _ in range(captures):
        control.call("Touch", s16(serial) + s16(finger) + b"\0")
        code, _ = token.call("EnrollCapture", s16(serial))
        assert code in (0, MORE_DATA), hex(code)
    control.call("Lift", s16(serial))
    code, _ = token.call("EnrollCommit", s16(serial))
    assert code == 0, hex(code)


def enrol_crypto_finger(token, control, serial, pin, record_id, name, finger, touches=4):
    login_id = login(token, serial, pin)
    for _ in range(touches):
        control.call("Touch", s16(serial) + s16(finger) + b"\0")
        code, _ = token.call("FpRegister", s16(serial) + struct.pack("<I", record_id) + s16(name)
                             + struct.pack("<I", FP_ATTR_CRYPTO) + login_id)
        assert code == 0, hex(code)
    control.call("Lift", s16(serial))


def verify_pin(token, serial, pin):
    """A right PIN, which also ends the key's run of failed matches: a login, let go."""
    code, _ = token.call("TokenRelease", login(token, serial, pin))
    assert code == 0, hex(code)
