// What the kubelet does to a pod over the network, run inside the pod's
// network namespace (pod.mjs starts it there):
//   node pod_client.mjs probe PORT PATH TIMEOUT_SECONDS
//     one HTTP GET; prints the status, or "none" without an answer in time
//   node pod_client.mjs across PORT PATH PID:SIGNAL...
//     a request in flight when the signals are sent: its headers and half
//     its body, the signals, then the rest of the body; prints the status
//     line of the answer (empty when the connection closed without one)
import net from 'node:net';
import { setTimeout as sleep } from 'node:timers/promises';

const [mode, port, path, ...rest] = process.argv.slice(2);

if (mode === 'probe') {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), Number(rest[0]) * 1000);
  try {
    const response = await fetch(`http://127.0.0.1:${port}${path}`, { signal: controller.signal, redirect: 'manual' });
    await response.arrayBuffer();
    console.log(response.status);
  } catch {
    console.log('none');
  }
  clearTimeout(timer);
} else if (mode === 'across') {
  const status = await new Promise((resolve, reject) => {
    const socket = net.connect(Number(port), '127.0.0.1');
    let answer = '';
    socket.setEncoding('utf8');
    socket.on('data', (chunk) => { answer += chunk; });
    socket.on('error', reject);
    socket.on('close', () => resolve(answer.split('\r\n')[0]));
    socket.on('connect', async () => {
      socket.write(`POST ${path} HTTP/1.1\r\nHost: pod\r\nContent-Type: text/plain\r\nContent-Length: 4\r\nConnection: close\r\n\r\nab`);
      await sleep(100);
      for (const target of rest) {
        const [pid, signal] = target.split(':');
        process.kill(Number(pid), signal);
      }
      await sleep(300);
      socket.end('cd');
    });
  });
  console.log(status);
} else {
  console.error(`unknown mode ${mode}`);
  process.exit(2);
}
