// The kind of a digital channel from its name: 'trip', 'start', 'breaker' (a breaker's position,
// its trip or close position included), 'reclose' or ''. One table, tried in order: the position
// words first ("跳闸位置", trip position, is where the breaker stands, not a trip), the reclose
// before the breaker ("重合闸" holds "合闸", close), the protection's operation as a trip.
export const kDigitalKinds = Object.freeze([
  { kind: 'breaker', what: 'breaker position',
    examples: ['跳闸位置', '合闸位置', 'Trip position', 'CB open pos', 'TWJ'],
    pattern: /位置|(^|[^a-z])pos(ition)?([^a-z]|$)|(^|[^a-z])(twj|hwj)([^a-z]|$)/ },
  { kind: 'reclose', what: 'reclose', examples: ['重合闸', 'Auto-reclose', 'AR close', '79 operated', 'Reclosing'],
    pattern: /重合|reclos|(^|[^a-z0-9])(ar|79)([^a-z0-9]|$)/ },
  { kind: 'trip', what: 'trip or protection operated',
    examples: ['Trip', 'Trip A', '跳闸', '保护动作', 'Prot operated', 'Protection operate'],
    pattern: /trip|跳闸|保护动作|(^|[^a-z])prot(ection)?[ _.]?op(erated?)?([^a-z]|$)/ },
  { kind: 'start', what: 'start', examples: ['Start', 'Pickup', 'Pick-up L1', '启动'],
    pattern: /start|pick-?up|启动/ },
  { kind: 'breaker', what: 'breaker', examples: ['CB 52a', 'CB open', 'QF 52b', 'Breaker', '断路器', '开关'],
    pattern: /(^|[^a-z])(cb|qf|52[ab]?)([^a-z0-9]|$)|breaker|断路器|开关/ },
]);

export function digitalKind(name) {
  const n = String(name).toLowerCase();
  return kDigitalKinds.find((k) => k.pattern.test(n))?.kind ?? '';
}

// The state (0 or 1) in which a breaker channel says the breaker is open: 1 for a b contact, a
// trip or open position; 0 for an a contact and the rest (a breaker "closed" signal).
export function breakerOpenState(name) {
  const n = String(name).toLowerCase();
  return /52b|跳闸位置|分闸位置|twj|trip pos|open|(^|[^a-z])b([^a-z]|$)/.test(n) ? 1 : 0;
}
