// The live viewer: asks the library for the session and shows it.
document.getElementById('status').textContent = 'Fault-record viewer';
