"""A WebSocket server that echoes messages, except for a few commands.

Arguments: the port and, for TLS, the certificate and key files.
"""

import asyncio
import ssl
import sys

import websockets


async def serve(socket):
    async for message in socket:
        if message == "fragments":
            await socket.send(["one ", "two ", "three"])
        elif message == "ping me":
            await (await socket.ping(b"payload"))
            await socket.send("ponged")
        elif message == "headers":
            # The legacy server of python3-websockets has request_headers, the newer one request.
            request = getattr(socket, "request", None)
            headers = request.headers if request else socket.request_headers
            await socket.send(str(headers))
        elif message == "close":
            await socket.close(1001, "bye")
        else:
            await socket.send(message)


async def main(port, *identity):
    context = None
    if identity:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*identity)
    options = dict(ssl=context, subprotocols=["chat"], max_size=None, ping_interval=None)
    if hasattr(websockets, "ServerConnection"):
        # The newer server turns away a client that offers no subprotocol; the legacy one admits it.
        options["select_subprotocol"] = lambda _, offered: "chat" if "chat" in offered else None
    async with websockets.serve(serve, "127.0.0.1", int(port), **options):
        await asyncio.Future()


asyncio.run(main(*sys.argv[1:]))
