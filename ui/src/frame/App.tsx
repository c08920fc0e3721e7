export function App() {
  return <main className="app-root">ハルボ</main>;
}
